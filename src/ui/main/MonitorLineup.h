#pragma once

#include <string>
#include <vector>

#include "ui/kit/Theme.h"

namespace qm {

enum class MonitorKind { preview, program, verticalEdit, verticalProgram, vertical };
enum class MonitorSwitcher { main, vertical };
enum class DropTarget { none, preview, program };

// One monitor of the row: which picture, whose switcher, whether it is marked live and where a
// drop on it goes.
struct MonitorSlot {
    MonitorKind kind;
    MonitorSwitcher switcher;
    bool live = false;
    DropTarget drop = DropTarget::none;

    bool operator==(const MonitorSlot&) const = default;
};

struct MonitorFace {
    std::string title;
    std::string symbol;
    ThemeColor tint;
};

// The monitors of the edited canvas, left to right. `studioMode` is the edited canvas's.
std::vector<MonitorSlot> monitorLineup(bool editingVertical, bool studioMode,
                                       bool showVerticalCanvas);

// The title row of a canvas monitor: on air or not, except for the monitors of the canvas not
// being edited, which are named by their shape.
MonitorFace monitorFace(const MonitorSlot& slot, bool editingVertical);

}  // namespace qm
