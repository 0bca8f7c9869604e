#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPushButton>

namespace qm {

// The guide's buttons, drawn in its fixed colours whatever the desktop theme; none of them is
// the dialog's default but the primary button.
enum class ObButtonStyle {
    plain,             // text only
    bordered,          // a tinted frame
    borderedProminent  // filled with the tint
};
QPushButton* makeObButton(const QString& title, ObButtonStyle style, const QColor& tint,
                          int fontPixels = 13);

// The guide's primary button: the teal gradient with its glow, the dialog's default (Return).
class ObPrimaryButton : public QPushButton {
    Q_OBJECT
  public:
    explicit ObPrimaryButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A switch in the system teal.
class ObSwitch : public QAbstractButton {
    Q_OBJECT
  public:
    explicit ObSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
