#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "base/Geometry.h"
#include "control/presenter/InkStroke.h"

class QTabletEvent;

namespace qm {

class HostClock;
class PresenterEngine;

// The presenter overlay's content: draws the ink, the spotlight and the on-air zoom outline over
// the presented display, and while interactive turns the pointer, the pen, the wheel and the keys
// into zoom and ink changes. Main thread only; reads the engine and its ink store under their own
// locks, one at a time.
class OverlayContentView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kScrollZoomFactor = 0.004;
    static constexpr double kScrollRadiusFactor = 0.01;
    // A wheel notch without pixel deltas counts as this many points of scrolling.
    static constexpr double kPointsPerNotch = 10;
    static constexpr double kMinSpotlightRadius = 0.05;
    static constexpr double kMaxSpotlightRadius = 0.45;

    OverlayContentView(const HostClock& clock, QWidget* parent = nullptr);

    void bind(const std::shared_ptr<PresenterEngine>& engine) { engine_ = engine; }
    void setInteractive(bool interactive);
    bool isInteractive() const { return interactive_; }
    double spotlightRadius() const { return spotlightRadius_; }

    // Draws what the overlay shows into a transparent area of `size`.
    void drawOverlay(QPainter& painter, QSizeF size) const;

    // The view point in normalised display coordinates (y down), clamped to 0…1.
    static Point normalised(QPointF point, QSizeF size);
    // "2.0× on air": the factor with one decimal.
    static QString zoomLabel(double factor);

    std::function<void()> onExitInteractive;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void press(QPointF at, double pressure);
    void drag(QPointF at, double pressure);
    void release(QPointF at);
    void hover(QPointF at);
    void startStroke(PresenterEngine& engine, InkStroke::Tool tool, const InkPoint& point);
    void moveSpotlight(QPointF at);
    void resizeSpotlight(double scroll);
    void handBack();
    InkPoint inkPoint(QPointF at, double pressure) const;

    const HostClock& clock_;
    std::weak_ptr<PresenterEngine> engine_;
    bool interactive_ = false;
    double spotlightRadius_ = 0.14;
    std::optional<QPointF> dragOrigin_;
    bool dragged_ = false;
    QPointF lastDragAt_;
    bool tabletDown_ = false;
};

}  // namespace qm
