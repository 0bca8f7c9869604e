/*
 * Works out one common picture height at which all monitors fit side by side. The monitor count
 * gives the gaps to subtract, and the aspect sum is the row's width per unit of height, so the
 * free width divided by that sum is the height.
 */
#include "ui/main/MonitorSizing.h"

#include <algorithm>

namespace qm {

namespace {

int editedCanvasMonitors(const MonitorRowShape& shape) { return shape.studioMode ? 2 : 1; }

int tallMonitors(const MonitorRowShape& shape) {
    if (shape.editingVertical) return editedCanvasMonitors(shape);
    return shape.showVerticalCanvas ? 1 : 0;
}

}  // namespace

int monitorCount(const MonitorRowShape& shape) {
    const int edited = editedCanvasMonitors(shape);
    if (shape.editingVertical) {
        return edited + 1;
    }
    return edited + (shape.showVerticalCanvas ? 1 : 0);
}

double monitorAspectSum(const MonitorRowShape& shape) {
    const int edited = editedCanvasMonitors(shape);
    if (shape.editingVertical) {
        return edited * kTallAspect + kWideAspect;
    }
    return edited * kWideAspect + (shape.showVerticalCanvas ? kTallAspect : 0);
}

double effectiveMonitorHeight(const MonitorRowShape& shape, double rowWidth, double monitorHeight) {
    if (rowWidth <= 50) {
        return monitorHeight;
    }
    const int count = monitorCount(shape);
    const double available = rowWidth - kMonitorSpacing * std::max(count - 1, 0);
    double fitted = available / monitorAspectSum(shape);
    const int tall = tallMonitors(shape);
    // Two wide monitors and a tall one in 600: 576 is free and fits 139.9, making the tall one
    // 78.7 wide. It is held at 88, and the other 488 gives 137.25.
    if (tall > 0 && tall < count && fitted * kTallAspect < kMinMonitorWidth)
        fitted = (available - tall * kMinMonitorWidth) / ((count - tall) * kWideAspect);
    // Fitting only ever lowers the operator's height, and may take it below kMinMonitorHeight,
    // which bounds the drag alone.
    return std::min(monitorHeight, std::max(fitted, 1.0));
}

double dragMonitorHeight(double start, double dy) {
    return std::clamp(start + dy, kMinMonitorHeight, kMaxMonitorHeight);
}

}  // namespace qm
