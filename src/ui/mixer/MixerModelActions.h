#pragma once

#include <optional>
#include <string>

#include "audio/SystemAudioFilter.h"
#include "platform/capture/ShareableContent.h"

namespace qm {

class AppModel;

// What the mixer panel's controls ask of the application model.
class MixerModelActions {
  public:
    virtual ~MixerModelActions() = default;
    virtual void appendLog(const std::string& message) = 0;
    virtual void routeMacAudioIntoMixer() = 0;
    virtual void restoreDefaultOutput() = 0;
    virtual std::optional<SystemAudioFilter> systemAudioContentFilter() const = 0;
    virtual void addAppAudioChannel(const CaptureApplication& application) = 0;
    virtual void toggleSystemAudioExcludedApp(const std::string& bundleID) = 0;
    virtual void refreshScreenTargets() = 0;
};

// The same over the application model.
class AppModelMixerActions final : public MixerModelActions {
  public:
    explicit AppModelMixerActions(AppModel& model) : model_(model) {}
    void appendLog(const std::string& message) override;
    void routeMacAudioIntoMixer() override;
    void restoreDefaultOutput() override;
    std::optional<SystemAudioFilter> systemAudioContentFilter() const override;
    void addAppAudioChannel(const CaptureApplication& application) override;
    void toggleSystemAudioExcludedApp(const std::string& bundleID) override;
    void refreshScreenTargets() override;

  private:
    AppModel& model_;
};

}  // namespace qm
