#pragma once

#include <QWidget>
#include <optional>

namespace qm {

// A strip that resizes what lies around it: reports a left-button drag's vertical translation
// from where it was pressed, once it has moved `threshold` pixels, then its end. Measured on the
// screen, since the strip moves with what it resizes.
class VerticalDragStrip : public QWidget {
    Q_OBJECT
  public:
    explicit VerticalDragStrip(double threshold = 0, QWidget* parent = nullptr);

  signals:
    void dragged(double translation);
    void dragEnded();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    double threshold_;
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
};

}  // namespace qm
