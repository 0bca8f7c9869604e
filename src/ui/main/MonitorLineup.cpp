/*
 * Decides which monitors the row holds and how each is titled, using plain values and no widgets,
 * so that two lineups can be compared with ==. monitorLineup fixes the slots and their order, and
 * monitorFace then reads one finished slot to choose its title, symbol and tint.
 */
#include "ui/main/MonitorLineup.h"

namespace qm {

std::vector<MonitorSlot> monitorLineup(bool editingVertical, bool studioMode,
                                       bool showVerticalCanvas) {
    std::vector<MonitorSlot> row;
    if (editingVertical) {
        // Without studio mode this monitor is itself marked live and its face reads PROGRAM, yet a
        // drop on it still goes to the preview target.
        row.push_back({MonitorKind::verticalEdit, MonitorSwitcher::vertical, !studioMode,
                       DropTarget::preview});
        if (studioMode) {
            row.push_back({MonitorKind::verticalProgram, MonitorSwitcher::vertical, true,
                           DropTarget::program});
        }
        // The main program, for reference only.
        row.push_back({MonitorKind::program, MonitorSwitcher::main, true, DropTarget::none});
        return row;
    }
    row.push_back({MonitorKind::preview, MonitorSwitcher::main, !studioMode, DropTarget::preview});
    if (studioMode) {
        row.push_back({MonitorKind::program, MonitorSwitcher::main, true, DropTarget::program});
    }
    if (showVerticalCanvas) {
        row.push_back({MonitorKind::vertical, MonitorSwitcher::vertical, true, DropTarget::none});
    }
    return row;
}

MonitorFace monitorFace(const MonitorSlot& slot, bool editingVertical) {
    if (slot.kind == MonitorKind::vertical) {
        return {"9:16", "rectangle.portrait", ThemeColor::purple};
    }
    // Has to come before the live test: this slot is live too and would otherwise lose the 16:9
    // from its title.
    if (editingVertical && slot.switcher == MonitorSwitcher::main) {
        return {"16:9 PROGRAM", "dot.radiowaves.left.and.right", ThemeColor::red};
    }
    if (slot.live) {
        return {"PROGRAM", "dot.radiowaves.left.and.right", ThemeColor::red};
    }
    return {"PREVIEW", "eye", ThemeColor::green};
}

}  // namespace qm
