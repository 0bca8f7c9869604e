/*
 * Takes the place of the model behind the mixer panel and does no work of its own. Actions are
 * recorded, either by raising a counter or by appending an argument to a list in call order.
 * Queries return copies of the fields that the test has filled in, which start out empty or false.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/mixer/MixerModelActions.h"

namespace qm::test {

// The model as the mixer panel sees it: lists set by the test and the calls it received.
class FakeMixerModel final : public MixerModelActions {
  public:
    std::vector<std::string> log;
    std::optional<SystemAudioFilter> filter;
    int routed = 0, restored = 0, refreshed = 0;
    std::vector<std::string> toggledApps;
    std::vector<std::string> appChannels;
    std::vector<AudioInputDevice> inputs;
    std::vector<AudioOutputDevice> outputs;
    ScreenTargets targets;
    bool routedDefault = false;
    std::vector<std::string> excluded;

    void appendLog(const std::string& message) override { log.push_back(message); }
    void routeMacAudioIntoMixer() override { ++routed; }
    void restoreDefaultOutput() override { ++restored; }
    std::optional<SystemAudioFilter> systemAudioContentFilter() const override { return filter; }
    void addAppAudioChannel(const CaptureApplication& application) override {
        // Keeps just the bundle identifier; the application's other values are dropped.
        appChannels.push_back(application.bundleIdentifier);
    }
    void toggleSystemAudioExcludedApp(const std::string& bundleID) override {
        // Calls are logged, not applied: toggling one app twice leaves two entries, and `excluded`
        // stays as the test set it.
        toggledApps.push_back(bundleID);
    }
    void refreshScreenTargets() override { ++refreshed; }
    std::vector<AudioInputDevice> availableAudioInputs() const override { return inputs; }
    std::vector<AudioOutputDevice> audioOutputDevices() const override { return outputs; }
    ScreenTargets screenTargets() const override { return targets; }
    bool isSystemDeviceDefaultOutput() override { return routedDefault; }
    std::vector<std::string> systemAudioExcludedApps() const override { return excluded; }
};

}  // namespace qm::test
