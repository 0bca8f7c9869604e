#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "base/HostClock.h"
#include "scene/MixerScene.h"
#include "scene/RenderPlan.h"
#include "switcher/ActiveTransition.h"
#include "switcher/CustomTransition.h"
#include "switcher/FiredTransitionRun.h"

namespace qm {

// What the render thread draws of one switcher: copies of its scenes, the running transition,
// the builder's scrub position and the transitions fired over Program.
//
// The switcher writes it on the main thread; plan providers read it on the render thread. The
// lock guards every field and is held only for copies, the expiry of a finished transition and
// the fired runs; plans are built after it is released. Never taken together with another lock.
class SwitcherSnapshotStore {
  public:
    // A transition or fired run stays on screen this long after its end for a late completion.
    static constexpr double kExpiryGrace = 0.3;

    explicit SwitcherSnapshotStore(const HostClock& clock);
    SwitcherSnapshotStore(const SwitcherSnapshotStore&) = delete;
    SwitcherSnapshotStore& operator=(const SwitcherSnapshotStore&) = delete;

    // Main thread.
    void setScenes(const MixerScene& program, const MixerScene& preview);
    void setFire(const MixerScene& fire);
    void setActive(std::optional<ActiveTransition> active);
    void setFireInPreview(bool fireInPreview);
    void setScrub(const std::optional<CustomTransition>& custom, float p);
    void setFiredRuns(std::vector<FiredTransitionRun> runs);

    // Render thread.
    RenderPlan programPlan(double t);
    RenderPlan previewPlan();
    RenderPlan studioPlan(double t);

    // Copies for inspection.
    std::optional<ActiveTransition> active() const;
    MixerScene program() const;
    MixerScene preview() const;
    MixerScene fire() const;
    bool fireInPreview() const;
    std::size_t firedRunCount() const;

  private:
    struct Scrub {
        CustomTransition custom;
        float p = 0;
    };

    // Lock held.
    std::optional<ActiveTransition> currentActive(double t);
    std::vector<RenderLayer> firedRunLayers(double t);

    std::optional<std::vector<RenderLayer>> activePlan(double t);
    std::optional<std::vector<RenderLayer>> scrubPlan();

    const HostClock& clock_;
    mutable std::mutex lock_;
    MixerScene program_;  // guarded by lock_, like every field below
    MixerScene preview_;
    MixerScene fire_;
    std::optional<ActiveTransition> active_;
    bool fireInPreview_ = false;
    std::optional<Scrub> scrub_;
    std::vector<FiredTransitionRun> firedRuns_;
};

}  // namespace qm
