#include "ui/main/MonitorSizing.h"

#include <algorithm>

namespace qm {

namespace {

int editedCanvasMonitors(const MonitorRowShape& shape) { return shape.studioMode ? 2 : 1; }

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
    const double gaps = kMonitorSpacing * std::max(monitorCount(shape) - 1, 0);
    const double fitted = (rowWidth - gaps) / monitorAspectSum(shape);
    return std::min(monitorHeight, std::max(fitted, 1.0));
}

double dragMonitorHeight(double start, double dy) {
    return std::clamp(start + dy, kMinMonitorHeight, kMaxMonitorHeight);
}

}  // namespace qm
