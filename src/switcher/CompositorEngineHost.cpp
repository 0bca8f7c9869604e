/*
 * Adapts the compositor engine to the interface that switchers use. Plan providers and live tests
 * are moved straight on to the engine, while the size queries convert its number pairs to Size.
 * Sources are the exception: they come from the sourceLookup closure and not from the engine.
 */
#include "switcher/CompositorEngineHost.h"

namespace qm {

void CompositorEngineHost::setProgramPlanProvider(PlanProvider provider) {
    engine_.setProgramPlanProvider(std::move(provider));
}

void CompositorEngineHost::setPreviewPlanProvider(PreviewPlanProvider provider) {
    engine_.setPreviewPlanProvider(std::move(provider));
}

void CompositorEngineHost::setPreviewIsLive(LiveTest test) {
    engine_.setPreviewIsLive(std::move(test));
}

void CompositorEngineHost::setVerticalPlanProvider(PlanProvider provider) {
    engine_.setVerticalPlanProvider(std::move(provider));
}

void CompositorEngineHost::setVerticalPreviewPlanProvider(PreviewPlanProvider provider) {
    engine_.setVerticalPreviewPlanProvider(std::move(provider));
}

void CompositorEngineHost::setVerticalPreviewIsLive(LiveTest test) {
    engine_.setVerticalPreviewIsLive(std::move(test));
}

void CompositorEngineHost::setStudioPlanProvider(PlanProvider provider) {
    engine_.setStudioPlanProvider(std::move(provider));
}

Size CompositorEngineHost::programCanvasSize() const {
    const auto [width, height] = engine_.canvasSize();
    return {static_cast<double>(width), static_cast<double>(height)};
}

std::optional<Size> CompositorEngineHost::sourceSize(const std::string& sourceID) const {
    const auto size = engine_.sourceSize(sourceID);
    // Passes an unknown size on as nullopt, so that callers can tell it from a real one.
    if (!size) return std::nullopt;
    return Size{size->first, size->second};
}

std::shared_ptr<TransitionSource> CompositorEngineHost::transitionSource(
    const std::string& sourceID) {
    // Calling an empty std::function throws, so an unset lookup has to be answered with null here.
    return sourceLookup ? sourceLookup(sourceID) : nullptr;
}

}  // namespace qm
