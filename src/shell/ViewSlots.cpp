#include "shell/ViewSlots.h"

#include "ui/kit/SlotPlaceholder.h"

namespace qm {

ViewSlots placeholderSlots() {
    return ViewSlots{
        [](AppModel&) { return makeSlotPlaceholder("MediaStudioView"); },
        [](AppModel&) { return makeSlotPlaceholder("ChatDockView"); },
        [](AppModel&) { return makeSlotPlaceholder("SettingsView"); },
        [](const SceneListConfig&) { return makeSlotPlaceholder("LayoutsGridView"); },
        [](WorkspaceTab) { return makeSlotPlaceholder("WorkspaceColumn"); },
        {},
        [](FireGraphicStore&, OverlayStore&, const FireGraphic&, std::function<void()>) {
            return makeSlotPlaceholder("FireGraphicEditor");
        },
    };
}

}  // namespace qm
