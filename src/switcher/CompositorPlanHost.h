#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Geometry.h"
#include "scene/RenderPlan.h"
#include "scene/TransitionSource.h"

namespace qm {

// What a switcher needs of the compositor engine: the provider fields it fills, the canvas sizes
// and the sources it can look up. Installed closures run on the frame-clock thread; the other
// calls come from the main thread.
class CompositorPlanHost {
  public:
    using PlanProvider = std::function<RenderPlan(double frameTime)>;
    using PreviewPlanProvider = std::function<RenderPlan()>;
    using LiveTest = std::function<bool()>;

    virtual ~CompositorPlanHost() = default;

    // Each replaces and releases what was installed before.
    virtual void setProgramPlanProvider(PlanProvider provider) = 0;
    virtual void setPreviewPlanProvider(PreviewPlanProvider provider) = 0;
    virtual void setPreviewIsLive(LiveTest test) = 0;
    virtual void setVerticalPlanProvider(PlanProvider provider) = 0;
    virtual void setVerticalPreviewPlanProvider(PreviewPlanProvider provider) = 0;
    virtual void setVerticalPreviewIsLive(LiveTest test) = 0;
    virtual void setStudioPlanProvider(PlanProvider provider) = 0;

    // Canvas sizes in pixels.
    virtual Size programCanvasSize() const = 0;
    virtual Size verticalCanvasSize() const = 0;
    // Pixel size of the newest frame of a source; nullopt when unknown.
    virtual std::optional<Size> sourceSize(const std::string& sourceID) const = 0;
    // The registered source with that id, looked up under the engine's lock; null when none.
    virtual std::shared_ptr<TransitionSource> transitionSource(const std::string& sourceID) = 0;
};

}  // namespace qm
