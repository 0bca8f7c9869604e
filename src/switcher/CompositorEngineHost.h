#pragma once

#include <functional>
#include <memory>
#include <string>

#include "render/CompositorEngine.h"
#include "switcher/CompositorPlanHost.h"

namespace qm {

// Connects switchers to the compositor engine. The engine renders the vertical canvas at a fixed
// 1080×1920. Sources that take part in custom transitions are found through `sourceLookup`,
// which the application model sets once the live sources exist; without it no source is woken
// or turned.
class CompositorEngineHost final : public CompositorPlanHost {
  public:
    static constexpr Size kVerticalCanvas{1080, 1920};

    explicit CompositorEngineHost(CompositorEngine& engine) : engine_(engine) {}

    std::function<std::shared_ptr<TransitionSource>(const std::string& sourceID)> sourceLookup;

    void setProgramPlanProvider(PlanProvider provider) override;
    void setPreviewPlanProvider(PreviewPlanProvider provider) override;
    void setPreviewIsLive(LiveTest test) override;
    void setVerticalPlanProvider(PlanProvider provider) override;
    void setVerticalPreviewPlanProvider(PreviewPlanProvider provider) override;
    void setVerticalPreviewIsLive(LiveTest test) override;
    void setStudioPlanProvider(PlanProvider provider) override;
    Size programCanvasSize() const override;
    Size verticalCanvasSize() const override { return kVerticalCanvas; }
    std::optional<Size> sourceSize(const std::string& sourceID) const override;
    std::shared_ptr<TransitionSource> transitionSource(const std::string& sourceID) override;

  private:
    CompositorEngine& engine_;
};

}  // namespace qm
