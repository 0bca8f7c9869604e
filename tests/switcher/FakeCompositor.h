#pragma once

#include <map>

#include "scene/ProgramAudioMixer.h"
#include "switcher/CompositorPlanHost.h"

namespace qm::test {

// Counts wake-ups and records poses. `posable` decides what `acceptsPose` answers, so a test can
// play both kinds of source.
class FakeTransitionSource : public TransitionSource {
  public:
    explicit FakeTransitionSource(bool posable) : posable(posable) {}
    void wakeForTransition() override { ++wakes; }
    bool acceptsPose() const override { return posable; }
    // Only the yaw is recorded; the pitch and the flag are dropped.
    void setPose(double yawDeg, double, bool) override { yaws.push_back(yawDeg); }

    bool posable;
    int wakes = 0;
    std::vector<double> yaws;
};

// Keeps what a switcher installs so a test can call it as the frame clock would.
class FakeCompositor : public CompositorPlanHost {
  public:
    void setProgramPlanProvider(PlanProvider p) override { program = std::move(p); }
    void setPreviewPlanProvider(PreviewPlanProvider p) override { preview = std::move(p); }
    void setPreviewIsLive(LiveTest t) override { previewIsLive = std::move(t); }
    void setVerticalPlanProvider(PlanProvider p) override { vertical = std::move(p); }
    void setVerticalPreviewPlanProvider(PreviewPlanProvider p) override {
        verticalPreview = std::move(p);
    }
    void setVerticalPreviewIsLive(LiveTest t) override { verticalPreviewIsLive = std::move(t); }
    void setStudioPlanProvider(PlanProvider p) override { studio = std::move(p); }
    Size programCanvasSize() const override { return {1920, 1080}; }
    Size verticalCanvasSize() const override { return {1080, 1920}; }
    // An id that the test did not add has no size, as opposed to a size of zero.
    std::optional<Size> sourceSize(const std::string& id) const override {
        auto it = sizes.find(id);
        if (it == sizes.end()) return std::nullopt;
        return it->second;
    }
    // The caller shares the test's own object, so its counters can be read afterwards.
    std::shared_ptr<TransitionSource> transitionSource(const std::string& id) override {
        auto it = sources.find(id);
        return it == sources.end() ? nullptr : it->second;
    }

    // These hold nothing until the matching setter runs, so a switcher must install its providers
    // before a test calls them.
    PlanProvider program, vertical, studio;
    PreviewPlanProvider preview, verticalPreview;
    LiveTest previewIsLive, verticalPreviewIsLive;
    std::map<std::string, Size> sizes;
    std::map<std::string, std::shared_ptr<FakeTransitionSource>> sources;
};

class FakeAudioMixer : public ProgramAudioMixer {
  public:
    // The new set replaces the old one, so `onAir` shows the latest call and not a history.
    void applyAudioFollowsVideo(const std::set<std::string>& ids) override { onAir = ids; }
    bool programMuted() const override { return muted; }
    void setProgramMuted(bool m) override { muted = m; }
    void applyMaster() override { ++masterApplied; }

    std::set<std::string> onAir;
    bool muted = false;
    int masterApplied = 0;
};

}  // namespace qm::test
