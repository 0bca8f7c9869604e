/*
 * Finds the layer by id in the Preview scene on each read and returns a copy, so a change reaches
 * the switcher only through `write`.
 */
#include "ui/inspector/LayerBinding.h"

#include <algorithm>

#include "switcher/SwitcherEngine.h"

namespace qm {

LayerState LayerBinding::read() const {
    const auto& layers = switcher_->previewScene().layers;
    auto it = std::find_if(layers.begin(), layers.end(),
                           [&](const LayerState& layer) { return layer.id == layerID_; });
    return it == layers.end() ? LayerState(std::string()) : *it;
}

void LayerBinding::write(const LayerState& layer) const { switcher_->updateLayer(layer); }

}  // namespace qm
