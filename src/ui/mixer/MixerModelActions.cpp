#include "ui/mixer/MixerModelActions.h"

#include "app/AppModel.h"

namespace qm {

AppModelMixerActions::AppModelMixerActions(AppModel& model, QObject* parent) : model_(model) {
    setParent(parent);
    connect(&model.devices(), &DeviceCatalog::devicesChanged, this,
            &MixerModelActions::devicesChanged);
    connect(&model.audioRouting(), &AudioRouting::systemAudioExcludedAppsChanged, this,
            &MixerModelActions::systemAudioExcludedAppsChanged);
}

void AppModelMixerActions::appendLog(const std::string& message) { model_.appendLog(message); }
void AppModelMixerActions::routeMacAudioIntoMixer() {
    model_.audioRouting().routeMacAudioIntoMixer();
}
void AppModelMixerActions::restoreDefaultOutput() { model_.audioRouting().restoreDefaultOutput(); }
std::optional<SystemAudioFilter> AppModelMixerActions::systemAudioContentFilter() const {
    return model_.audioRouting().systemAudioContentFilter();
}
void AppModelMixerActions::addAppAudioChannel(const CaptureApplication& application) {
    model_.audioRouting().addAppAudioChannel(application);
}
void AppModelMixerActions::toggleSystemAudioExcludedApp(const std::string& bundleID) {
    model_.audioRouting().toggleSystemAudioExcludedApp(bundleID);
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
    return model_.audioRouting().isSystemDeviceDefaultOutput();
}
std::vector<std::string> AppModelMixerActions::systemAudioExcludedApps() const {
    return model_.audioRouting().systemAudioExcludedApps();
}

}  // namespace qm
