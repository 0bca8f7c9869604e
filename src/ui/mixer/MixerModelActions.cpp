#include "ui/mixer/MixerModelActions.h"

#include "app/AppModel.h"

namespace qm {

AppModelMixerActions::AppModelMixerActions(AppModel& model, QObject* parent) : model_(model) {
    setParent(parent);
    connect(&model.devices(), &DeviceCatalog::devicesChanged, this,
            &MixerModelActions::devicesChanged);
    connect(&model, &AppModel::systemAudioExcludedAppsChanged, this,
            &MixerModelActions::systemAudioExcludedAppsChanged);
}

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
void AppModelMixerActions::refreshScreenTargets() { model_.devices().refreshScreenTargets(); }
std::vector<AudioInputDevice> AppModelMixerActions::availableAudioInputs() const {
    return model_.devices().availableAudioInputs();
}
std::vector<AudioOutputDevice> AppModelMixerActions::audioOutputDevices() const {
    return model_.devices().audioOutputDevices();
}
ScreenTargets AppModelMixerActions::screenTargets() const {
    return model_.devices().screenTargets();
}
bool AppModelMixerActions::isSystemDeviceDefaultOutput() {
    return model_.isSystemDeviceDefaultOutput();
}
std::vector<std::string> AppModelMixerActions::systemAudioExcludedApps() const {
    return model_.systemAudioExcludedApps();
}

}  // namespace qm
