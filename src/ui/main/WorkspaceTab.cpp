/*
 * Gives each workspace tab its title and symbol name, and finds a tab by its title.
 */
#include "ui/main/WorkspaceTab.h"

namespace qm {

std::string_view rawValue(WorkspaceTab tab) {
    switch (tab) {
        case WorkspaceTab::deck:
            return "Deck";
        case WorkspaceTab::show:
            return "Show";
        case WorkspaceTab::audio:
            return "Audio";
        case WorkspaceTab::status:
            return "Status";
    }
    // Only a value outside the four tabs gets here, and it yields an empty view.
    return {};
}

std::string_view symbolName(WorkspaceTab tab) {
    switch (tab) {
        case WorkspaceTab::deck:
            return "square.grid.3x3.topleft.filled";
        case WorkspaceTab::show:
            return "play.rectangle.on.rectangle";
        case WorkspaceTab::audio:
            return "slider.vertical.3";
        case WorkspaceTab::status:
            return "waveform.path.ecg";
    }
    return {};
}

std::optional<WorkspaceTab> workspaceTabFromRawValue(std::string_view text) {
    // Searching through rawValue keeps one table for both directions. "Deck" is found; "deck" and
    // an empty text give nullopt.
    for (WorkspaceTab tab : kAllWorkspaceTabs) {
        if (rawValue(tab) == text) {
            return tab;
        }
    }
    return std::nullopt;
}

}  // namespace qm
