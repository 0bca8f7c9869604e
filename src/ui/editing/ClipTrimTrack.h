#pragma once

#include <QWidget>
#include <functional>

namespace qm {

// The track of the clip trim bar: the whole clip as a rounded strip, the loop range in green
// between its two handles, and the white playhead. It draws what the bar tells it and reports
// pointer drags (press, moves, release) in its own coordinates; the bar decides what they do.
class ClipTrimTrack : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 26;
    static constexpr int kHandleWidth = 7;

    struct Positions {
        double now = 0;
        double duration = 0;
        double inPoint = 0;
        double outPoint = 0;
    };
    // Where things are drawn for a track `width` wide.
    struct Geometry {
        double width = 0;
        double length = 0;  // the duration, at least 0.001 s
        double inX = 0;
        double outX = 0;
        double headX = 0;
    };
    static Geometry geometryFor(const Positions& positions, double width);

    explicit ClipTrimTrack(QWidget* parent = nullptr);

    void setPositions(const Positions& positions);
    Geometry geometry() const { return geometryFor(positions_, width()); }
    // The help text of the handle at `point`; empty elsewhere.
    QString helpTextAt(QPointF point) const;

    // x and the drag's start x, both in track coordinates.
    std::function<void(double x, double startX)> onDragChanged;
    std::function<void()> onDragEnded;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QRectF inHandle() const;
    QRectF outHandle() const;

    Positions positions_;
    double dragStartX_ = 0;
    bool dragging_ = false;
};

}  // namespace qm
