#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "base/PixelBuffer.h"
#include "render/MonitorDemand.h"

namespace qm {

class DiagnosticLog;
class HostClock;

// A monitor: at its own frame rate it asks its provider for the newest composited frame and
// paints it letterboxed over the clear colour, as an image over the buffer's CPU memory (no
// copy). A frame without a buffer shows only the clear colour. The view never waits, neither
// for a frame nor for the GPU: it paints the newest frame whose picture is already in CPU
// memory, holding it (so its pool cannot reuse it) until a newer one is. A newer frame still on
// the GPU is read back on the read-back thread, one at a time and at most once per frame
// interval, and painted as soon as that ends. Views at least 800 pixels wide write one
// diagnostic line per 2 s to the pose log. Given a canvas watch, it tells it the size it shows
// the canvas at in device pixels, nothing while hidden or minimised, so that the canvas is drawn
// at that size. While no part of the view is visible (hidden, or scrolled out of view) its ticks
// neither ask the provider nor repaint.
//
// Threads: main thread only; the provider is called there.
class GpuPreviewView : public QWidget {
  public:
    using PixelBufferProvider = std::function<PixelBufferRef()>;
    static constexpr int kDiagnosticMinWidth = 800;
    static constexpr double kDiagnosticInterval = 2.0;

    GpuPreviewView(PixelBufferProvider provider, int fps, const HostClock& clock,
                   DiagnosticLog* poseLog = nullptr, QWidget* parent = nullptr);

    void setPixelBufferProvider(PixelBufferProvider provider) { provider_ = std::move(provider); }
    void setCanvasWatch(std::unique_ptr<MonitorDemand::Watch> watch);
    // Changes the redraw rate only when it differs.
    void setFps(int fps);
    int fps() const { return fps_; }

    static QColor clearColor();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void frameDue();
    // Tells the watch the size shown now, when it changed.
    void reportShownSize();
    // Takes the newest finished frame on screen: `latest` itself, or the one read back for it.
    void adoptFinished(const PixelBufferRef& latest);
    // Asks for the read-back of `latest` unless one is under way, `latest` is on screen or the
    // last was asked for less than a frame interval ago; whether it did.
    bool readBackNewest(const PixelBufferRef& latest, double now);

    PixelBufferProvider provider_;
    int fps_ = 0;
    const HostClock& clock_;
    DiagnosticLog* poseLog_;
    double lastDiagLog_ = 0;
    PixelBufferRef shown_;    // ready, on screen
    PixelBufferRef pending_;  // newer than shown_, its read-back asked for
    double lastReadBackRequest_ = -1e9;
    std::unique_ptr<MonitorDemand::Watch> watch_;
    QSize reported_{-1, -1};
    QTimer timer_;  // repaints at fps
    QTimer readBackPoll_;
};

}  // namespace qm
