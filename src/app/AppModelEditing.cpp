#include "app/AppModel.h"
#include "switcher/SwitcherEngine.h"

// The Delete key on the edited canvas's selected layer.

namespace qm {

bool AppModel::handleDeleteKey(const DeleteKeyPress& press) {
    if (press.keyCode != DeleteKeyPress::kDelete && press.keyCode != DeleteKeyPress::kForwardDelete)
        return false;
    if (press.focusInTextInput) return false;
    SwitcherEngine* target = nullptr;
    if (press.keyWindowTitle == "Studio")
        target = studioSwitcher_.get();
    else if (press.keyWindowIsMain)
        target = &layouts_->editingSwitcher();
    if (!target || !target->selectedLayerID()) return false;
    const auto selected = *target->selectedLayerID();
    const auto& layers = target->previewScene().layers;
    if (std::none_of(layers.begin(), layers.end(),
                     [&](const LayerState& layer) { return layer.id == selected; }))
        return false;
    target->removeLayer(selected, true);
    return true;
}

// The key filter is installed by the shell with the Delete-key handling of the sources work.
void AppModel::installDeleteKeyMonitor() {}

}  // namespace qm
