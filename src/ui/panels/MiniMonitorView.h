#pragma once

#include "ui/kit/GpuPreviewView.h"

namespace qm {

// The mini panel's Program monitor: the preview clipped to a rounded rectangle and outlined in
// red, as the on-air picture.
class MiniMonitorView : public GpuPreviewView {
    Q_OBJECT
  public:
    static constexpr int kWidth = 316;
    static constexpr int kHeight = 178;

    MiniMonitorView(PixelBufferProvider provider, const HostClock& clock,
                    QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace qm
