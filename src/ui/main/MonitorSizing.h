#pragma once

namespace qm {

// What the monitors row holds, for its height.
struct MonitorRowShape {
    bool editingVertical = false;
    bool studioMode = false;  // of the edited canvas's switcher
    bool showVerticalCanvas = false;
};

inline constexpr double kWideAspect = 16.0 / 9.0;
inline constexpr double kTallAspect = 0.5625;
inline constexpr double kMonitorSpacing = 12;
inline constexpr double kMonitorTitleHeight = 26;
inline constexpr double kMinMonitorHeight = 150;
inline constexpr double kMaxMonitorHeight = 680;
// The narrowest a monitor gets, so that its title shows whole; a picture narrower than this is
// letterboxed in it.
inline constexpr double kMinMonitorWidth = 88;

int monitorCount(const MonitorRowShape& shape);
double monitorAspectSum(const MonitorRowShape& shape);

// The height given to the pictures: the operator's height, lowered to keep every monitor side
// by side in `rowWidth`, so that no monitor covers another even in the narrowest window; a 9:16
// monitor held at its narrowest leaves the rest to the others. An unmeasured row (50 or less)
// keeps the height.
double effectiveMonitorHeight(const MonitorRowShape& shape, double rowWidth, double monitorHeight);

// The stored height during a drag of the resize handle that began at `start`.
double dragMonitorHeight(double start, double dy);

}  // namespace qm
