#pragma once

#include <QWidget>
#include <optional>

namespace qm {

// The strip under the monitors that resizes them: reports the vertical translation of a drag
// once it has moved 10 points, then its end.
class ResizeHandle : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMinimumDragDistance = 10;

    explicit ResizeHandle(QWidget* parent = nullptr);

  signals:
    void dragged(double dy);
    void dragEnded();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
};

}  // namespace qm
