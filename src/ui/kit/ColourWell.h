#pragma once

#include <QColor>
#include <QWidget>

class QColorDialog;
class QToolButton;

namespace qm {

// A labelled colour swatch that opens a colour dialog (with opacity only when `withAlpha`). Every
// colour the dialog passes through is one `picked`; an invalid one is sent as `fallback`.
class ColourWell : public QWidget {
    Q_OBJECT
  public:
    ColourWell(const QString& label, bool withAlpha, QColor fallback, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    QToolButton* swatch() const { return swatch_; }
    // The open dialog, or null.
    QColorDialog* dialog() const { return dialog_; }
    void openDialog();

  signals:
    void picked(const QColor& color);

  private:
    void paintSwatch();

    bool withAlpha_;
    QColor fallback_;
    QColor color_;
    QToolButton* swatch_;
    QColorDialog* dialog_ = nullptr;
};

}  // namespace qm
