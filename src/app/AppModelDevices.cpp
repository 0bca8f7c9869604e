#include "app/AppModel.h"
#include "audio/AudioMixerEngine.h"
#include "audio/SystemAudioChannel.h"
#include "scene/BaseSource.h"
#include "scene/SourcesStore.h"
#include "switcher/SwitcherEngine.h"

// The device refresh: the catalog re-reads the devices, then the saved inputs and output are
// restored and the saved sources rebuilt; and what follows the sound server coming and going.

namespace qm {

namespace {
template <class T, class Match>
const T* firstWhere(const std::vector<T>& items, Match match) {
    const auto found = std::find_if(items.begin(), items.end(), match);
    return found != items.end() ? &*found : nullptr;
}

// An absent saved value matches only an absent one.
bool sameOptional(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a == b;
}
}  // namespace

void AppModel::followSoundServer() {
    connect(audioMixer_.get(), &AudioMixerEngine::soundServerReachableChanged, this,
            [this] { soundServerReachabilityChanged(); });
    if (audioMixer_->soundServerReachable())
        releaseDefaultOutput();
    else
        soundServerReachabilityChanged();
}

// The lists and saved inputs follow through the device listener; the outputs are restored here.
void AppModel::soundServerReachabilityChanged() {
    if (!audioMixer_->soundServerReachable()) {
        appendLog(
            "Cannot reach the sound server — the mix runs on its internal clock until it "
            "answers. " +
            audioMixer_->soundServerError());
        return;
    }
    appendLog("Sound server connected.");
    if (!routedIntoMixer_) releaseDefaultOutput();
    checkAudioDriversInstalled();
    restoreProgramOutput();
    audioMixer_->reconnectMonitorOutputs();
    emit devices_->devicesChanged();
}

void AppModel::refreshDevices() {
    devices_->refreshExtensionStatus();
    checkAudioDriversInstalled();
    devices_->refreshCaptureDevices();
    audioMixer_->addMissingInputs(settings_->savedAudioInputIDs(), devices_->captureDevices());
    restoreProgramOutput();
    audioMixer_->reconnectMonitorOutputs();
    switcher_->updateAudioProgramSources();

    devices_->refreshScreenAccess();
    restoreSavedSources();
    restoreSystemAudioChannels();
}

void AppModel::restoreProgramOutput() {
    if (audioMixer_->programOutput() || !settings_->savedProgramOutputUID()) return;
    if (auto device = audioMixer_->deviceWithUID(*settings_->savedProgramOutputUID()))
        audioMixer_->setProgramOutput(std::move(device));
}

void AppModel::restoreSavedSources() {
    // A copy: the add operations rewrite the registry while it is walked.
    const auto records = sourcesStore_->saved();
    for (const auto& saved : records) {
        if (library_->sourceWithID(saved.id)) continue;
        if (!restoreDeviceSource(saved)) library_->restoreSavedSource(saved);
    }
    restoreSceneNDISources();
}

// Sources whose device, target or network name must be found again; false for other kinds and
// for what is not present now.
bool AppModel::restoreDeviceSource(const SavedSource& saved) {
    using Kind = SavedSource::Kind;
    const auto& targets = devices_->screenTargets();
    switch (saved.kind) {
        case Kind::camera: {
            const auto* camera =
                firstWhere(devices_->availableCameras(), [&](const VideoDeviceInfo& device) {
                    return saved.cameraUniqueID && device.uniqueID == *saved.cameraUniqueID;
                });
            if (!camera) return false;
            library_->addCameraSource(*camera);
            return true;
        }
        case Kind::display: {
            const auto* display =
                firstWhere(targets.displays, [&](const CaptureDisplay& candidate) {
                    return saved.displayID && candidate.displayID == *saved.displayID;
                });
            if (!display) return false;
            library_->addScreenCaptureSource(DisplayCaptureTarget{*display});
            return true;
        }
        case Kind::window: {
            const auto* window = firstWhere(targets.windows, [&](const CaptureWindow& candidate) {
                std::optional<std::string> owner;
                if (candidate.owningApplication)
                    owner = candidate.owningApplication->bundleIdentifier;
                return sameOptional(candidate.title, saved.windowTitle) &&
                       sameOptional(owner, saved.windowOwnerBundleID);
            });
            if (!window) return false;
            // X11 window ids change whenever the program starts again: the record moves to the
            // window's id of now, so removed sources do not come back through old records.
            const std::string id = library_->addScreenCaptureSource(WindowCaptureTarget{*window});
            if (id != saved.id) sourcesStore_->remove(saved.id);
            return true;
        }
        case Kind::application: {
            const auto* application =
                firstWhere(targets.applications, [&](const CaptureApplication& candidate) {
                    return saved.appBundleID && candidate.bundleIdentifier == *saved.appBundleID;
                });
            if (!application || targets.displays.empty()) return false;
            library_->addScreenCaptureSource(
                ApplicationCaptureTarget{*application, targets.displays.front()});
            return true;
        }
        case Kind::ndi:
            return saved.ndiName && addNDISource(*saved.ndiName);
        default:
            return false;
    }
}

bool AppModel::hasSystemAudioChannel(const std::string& id) const {
    return dynamic_cast<SystemAudioChannel*>(audioMixer_->channel(id)) != nullptr;
}

void AppModel::restoreSystemAudioChannels() {
    const auto& saved = settings_->savedAudioInputIDs();
    constexpr std::string_view kSystem = "sysaudio";
    constexpr std::string_view kApplication = "appaudio:";
    if (std::find(saved.begin(), saved.end(), kSystem) != saved.end() &&
        !hasSystemAudioChannel(std::string(kSystem))) {
        if (auto filter = systemAudioContentFilter())
            audioMixer_->addSystemAudioChannel(std::string(kSystem), "System Audio",
                                               std::move(*filter));
        else
            appendLog("System audio needs a display.");
    }
    for (const auto& id : saved) {
        if (!id.starts_with(kApplication) || hasSystemAudioChannel(id)) continue;
        const std::string bundleID = id.substr(kApplication.size());
        if (const auto* application = firstWhere(
                devices_->screenTargets().applications,
                [&](const CaptureApplication& app) { return app.bundleIdentifier == bundleID; }))
            addAppAudioChannel(*application);
    }
}

void AppModel::refreshDevicesLater(double delay) {
    postGuarded(delay, [](AppModel& model) { model.refreshDevices(); });
}

}  // namespace qm
