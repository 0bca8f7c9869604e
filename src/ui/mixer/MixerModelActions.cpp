/*
 * Forwards the mixer's model interface to the audio routing, the device catalog and a log
 * callback, keeping no studio data of its own. Calls go down: system audio, app channels and the
 * default output to the routing, device lists and screen targets to the catalog. Changes come back
 * up as signals relayed by the constructor, so a listener needs to know only the interface.
 */
#include "ui/mixer/MixerModelActions.h"

#include "app/AudioRouting.h"
#include "app/DeviceCatalog.h"

namespace qm {

StudioMixerActions::StudioMixerActions(AudioRouting& routing, DeviceCatalog& devices,
                                       std::function<void(const std::string&)> log, QObject* parent)
    : routing_(routing), devices_(devices), log_(std::move(log)) {
    // The base class has no constructor that takes a parent, so it is set here.
    setParent(parent);
    // Signal to signal: the catalog's change is emitted again as this object's own, and Qt drops
    // the link when either side is destroyed.
    connect(&devices, &DeviceCatalog::devicesChanged, this, &MixerModelActions::devicesChanged);
    connect(&routing, &AudioRouting::systemAudioExcludedAppsChanged, this,
            &MixerModelActions::systemAudioExcludedAppsChanged);
}

// Calling an empty std::function throws, so the constructor must be given a callable log.
void StudioMixerActions::appendLog(const std::string& message) { log_(message); }
void StudioMixerActions::routeMacAudioIntoMixer() { routing_.routeMacAudioIntoMixer(); }
void StudioMixerActions::restoreDefaultOutput() { routing_.restoreDefaultOutput(); }
std::optional<SystemAudioFilter> StudioMixerActions::systemAudioContentFilter() const {
    return routing_.systemAudioContentFilter();
}
void StudioMixerActions::addAppAudioChannel(const CaptureApplication& application) {
    routing_.addAppAudioChannel(application);
}
void StudioMixerActions::toggleSystemAudioExcludedApp(const std::string& bundleID) {
    routing_.toggleSystemAudioExcludedApp(bundleID);
}
void StudioMixerActions::refreshScreenTargets() { devices_.refreshScreenTargets(); }
std::vector<AudioInputDevice> StudioMixerActions::availableAudioInputs() const {
    return devices_.availableAudioInputs();
}
std::vector<AudioOutputDevice> StudioMixerActions::audioOutputDevices() const {
    return devices_.audioOutputDevices();
}
ScreenTargets StudioMixerActions::screenTargets() const { return devices_.screenTargets(); }
bool StudioMixerActions::isSystemDeviceDefaultOutput() {
    return routing_.isSystemDeviceDefaultOutput();
}
std::vector<std::string> StudioMixerActions::systemAudioExcludedApps() const {
    return routing_.systemAudioExcludedApps();
}

}  // namespace qm
