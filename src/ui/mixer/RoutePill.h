#pragma once

#include <QColor>
#include <QToolButton>

namespace qm {

// A routing switch drawn as a pill: filled with its colour and white text when on, a faint fill
// with an outline and secondary text when off, the whole pill faded while bypassed.
class RoutePill : public QToolButton {
    Q_OBJECT
  public:
    RoutePill(const QString& text, const QColor& color, QSize size, int fontPixels,
              QWidget* parent = nullptr);
    void showState(bool on, bool bypassed);
    bool isOn() const { return on_; }
    bool isBypassed() const { return bypassed_; }
    QSize sizeHint() const override { return size_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
    QSize size_;
    bool on_ = false;
    bool bypassed_ = false;
};

}  // namespace qm
