#include "ui/mixer/MixerModelActions.h"

#include "app/AppModel.h"

namespace qm {

void AppModelMixerActions::appendLog(const std::string& message) { model_.appendLog(message); }
void AppModelMixerActions::routeMacAudioIntoMixer() { model_.routeMacAudioIntoMixer(); }
void AppModelMixerActions::restoreDefaultOutput() { model_.restoreDefaultOutput(); }
std::optional<SystemAudioFilter> AppModelMixerActions::systemAudioContentFilter() const {
    return model_.systemAudioContentFilter();
}
void AppModelMixerActions::addAppAudioChannel(const CaptureApplication& application) {
    model_.addAppAudioChannel(application);
}
void AppModelMixerActions::toggleSystemAudioExcludedApp(const std::string& bundleID) {
    model_.toggleSystemAudioExcludedApp(bundleID);
}
void AppModelMixerActions::refreshScreenTargets() { model_.refreshScreenTargets(); }

}  // namespace qm
