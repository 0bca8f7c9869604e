/*
 * Copies from a stored layer what drawing one frame needs.
 */
#include "scene/RenderLayer.h"

#include "scene/LayerState.h"

namespace qm {

RenderLayer::RenderLayer(const LayerState& l)
    : LayerLook(l), id(l.id), videoFilters(l.videoFilters), sourceID(l.sourceID) {}

}  // namespace qm
