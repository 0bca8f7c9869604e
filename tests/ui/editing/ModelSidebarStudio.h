#pragma once

#include "app/AppModel.h"
#include "ui/editing/AddSourceMenu.h"
#include "ui/editing/SidebarPanel.h"

namespace qm::test {

// The sidebar and its add menu over a whole studio, as the main window gives them.
inline AddSourceMenu::Studio addSourceStudio(AppModel& model) {
    return {
        model.library(),   model.devices(), model.watchers(), model.ndi(),
        model.fireStore(), model.cues(),    model.captures(), [&model] { model.refreshDevices(); }};
}

inline SidebarPanel::Studio sidebarStudio(AppModel& model) {
    return {model.layouts(),         model.settings(), model.layoutStore(),
            model.transitionStore(), model.engine(),   model.verticalSwitcher(),
            addSourceStudio(model)};
}

}  // namespace qm::test
