#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "base/PixelBuffer.h"

namespace qm {

class DiagnosticLog;
class HostClock;

// A monitor: at its own frame rate it asks its provider for the newest composited frame and
// paints it letterboxed over the clear colour, as an image over the buffer's CPU memory (no
// copy). A frame without a buffer shows only the clear colour; the view never waits for one.
// Views at least 800 pixels wide write one diagnostic line per 2 s to the pose log.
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
    // Changes the redraw rate only when it differs.
    void setFps(int fps);
    int fps() const { return fps_; }

    static QColor clearColor();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PixelBufferProvider provider_;
    int fps_ = 0;
    const HostClock& clock_;
    DiagnosticLog* poseLog_;
    double lastDiagLog_ = 0;
    QTimer timer_;
};

}  // namespace qm
