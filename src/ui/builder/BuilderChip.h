#pragma once

#include <QAbstractButton>
#include <optional>
#include <string>

namespace qm {

// A small flat button that paints its own rounded face: the accent at 40 % while selected, black
// at 20 % otherwise, with an accent ring when selected and `ringed`. Its face shows an optional
// leading symbol, a bold or plain main line with an optional trailing symbol, and an optional
// second line below it.
class BuilderChip : public QAbstractButton {
    Q_OBJECT
  public:
    struct Face {
        std::optional<std::string> leadingSymbol;
        QString title;
        bool boldTitle = false;
        std::optional<std::string> trailingSymbol;
        QString subtitle;
    };

    BuilderChip(Face face, bool ringed, QWidget* parent = nullptr);

    void setFace(Face face);
    const Face& face() const { return face_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont titleFont() const;

    Face face_;
    bool ringed_;
    bool selected_ = false;
};

}  // namespace qm
