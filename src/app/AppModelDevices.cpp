#include "app/AppModel.h"
#include "audio/AudioMixerEngine.h"
#include "audio/SystemAudioChannel.h"
#include "base/Settings.h"
#include "outputs/VirtualCameraSinkClient.h"
#include "scene/BaseSource.h"
#include "scene/SourcesStore.h"
#include "sources/CaptureDeviceDiscovery.h"
#include "switcher/SwitcherEngine.h"

// The device refresh: device lists re-read, saved inputs and output restored, and the saved
// sources rebuilt; and the smaller pass that follows every change of the audio device list.

namespace qm {

namespace {
constexpr std::string_view kNoScreenPermission =
    "Screen Recording permission not granted — display/window/app capture unavailable.";
// The sound server reports each sink and source of one change apart; one pass follows a burst.
constexpr double kDeviceChangeSettle = 0.1;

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

void AppModel::listenForAudioDevices() {
    audioDeviceChange_ = std::make_unique<Debouncer>(env_.mainQueue, kDeviceChangeSettle,
                                                     [this] { audioDevicesChanged(); });
    // Runs on the sound server's thread: it only posts, holding the token.
    audioDeviceListener_ = env_.audioSystem.devices().addChangeHandler(
        [this, alive = lifetime_.token(),
         &mainQueue = env_.mainQueue](AudioDeviceBackend::Change change) {
            if (change != AudioDeviceBackend::Change::devices) return;
            mainQueue.post(alive.guard([this] { audioDeviceChange_->trigger(); }));
        });
}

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
    emit devicesChanged();
}

std::vector<AudioInputSource> AppModel::captureDevices() const {
    std::vector<AudioInputSource> devices;
    for (const auto& input : availableAudioInputs_) devices.push_back(input.device);
    return devices;
}

void AppModel::refreshAudioDeviceLists() {
    audioOutputDevices_ = audioMixer_->scanOutputDevices();
    DeviceBackendInputLister lister(env_.audioSystem.devices());
    availableAudioInputs_ =
        CaptureDeviceDiscovery(lister, env_.cameras, env_.screens).discoverAudioInputDevices();
}

void AppModel::audioDevicesChanged() {
    const auto outputsBefore = audioOutputDevices_;
    const auto inputsBefore = captureDevices();
    refreshAudioDeviceLists();
    // The sound server also reports a device's state changing as streams come and go, the
    // mixer's own among them: acting on that would rebuild the mixer, whose new streams are
    // reported again, restarting every capture stream without end. A channel whose capture
    // ended (the server restarted) while its device stays listed reopens all the same.
    const auto devices = captureDevices();
    if (audioOutputDevices_ == outputsBefore && devices == inputsBefore &&
        !audioMixer_->hasReturnedDevice(devices))
        return;
    checkAudioDriversInstalled();
    audioMixer_->addMissingInputs(env_.settings.stringArrayValue(settings_key::audioInputIDs)
                                      .value_or(std::vector<std::string>{}),
                                  devices);
    audioMixer_->syncDeviceChannels(devices);
    emit devicesChanged();
}

void AppModel::refreshDevices() {
    refreshExtensionStatus();
    checkAudioDriversInstalled();
    DeviceBackendInputLister lister(env_.audioSystem.devices());
    CaptureDeviceDiscovery discovery(lister, env_.cameras, env_.screens);
    availableCameras_ = discovery.listVideoDevices();
    refreshAudioDeviceLists();
    audioMixer_->addMissingInputs(prefs_.savedAudioInputIDs, captureDevices());
    restoreProgramOutput();
    audioMixer_->reconnectMonitorOutputs();
    switcher_->updateAudioProgramSources();

    // X11 asks no permission: capture is possible when an X server answers.
    hasScreenRecordingPermission_ = env_.screens.preflightAccess();
    if (!hasScreenRecordingPermission_) {
        screenTargets_ = {};
        appendLog(std::string(kNoScreenPermission));
    } else if (auto targets = discovery.fetchScreenTargets(); !targets) {
        appendLog("Screen capture enumeration failed: " + targets.error().localizedDescription);
    } else {
        screenTargets_ = std::move(*targets);
        appendLog("Screen targets: " + std::to_string(screenTargets_.displays.size()) +
                  " displays, " + std::to_string(screenTargets_.windows.size()) + " windows, " +
                  std::to_string(screenTargets_.applications.size()) + " apps.");
    }
    emit devicesChanged();
    restoreSavedSources();
    restoreSystemAudioChannels();
}

void AppModel::refreshExtensionStatus() {
    using Kind = SystemExtensionManager::Status::Kind;
    if (!env_.ports.virtualCameraBackend) return;
    if (extensionStatus_.kind != Kind::unknown && extensionStatus_.kind != Kind::failed) return;
    if (!VirtualCameraSinkClient::isDevicePresent(*env_.ports.virtualCameraBackend)) return;
    extensionStatus_ = {Kind::activated, {}};
    emit extensionStatusChanged();
}

void AppModel::restoreProgramOutput() {
    if (audioMixer_->programOutput() || !prefs_.savedProgramOutputUID) return;
    if (auto device = audioMixer_->deviceWithUID(*prefs_.savedProgramOutputUID))
        audioMixer_->setProgramOutput(std::move(device));
}

void AppModel::restoreSavedSources() {
    // A copy: the add operations rewrite the registry while it is walked.
    const auto records = sourcesStore_->saved();
    for (const auto& saved : records) {
        if (sourceWithID(saved.id)) continue;
        if (!restoreDeviceSource(saved)) restoreSavedSource(saved);
    }
    restoreSceneNDISources();
}

// Sources whose device, target or network name must be found again; false for other kinds and
// for what is not present now.
bool AppModel::restoreDeviceSource(const SavedSource& saved) {
    using Kind = SavedSource::Kind;
    switch (saved.kind) {
        case Kind::camera: {
            const auto* camera = firstWhere(availableCameras_, [&](const VideoDeviceInfo& device) {
                return saved.cameraUniqueID && device.uniqueID == *saved.cameraUniqueID;
            });
            if (!camera) return false;
            addCameraSource(*camera);
            return true;
        }
        case Kind::display: {
            const auto* display =
                firstWhere(screenTargets_.displays, [&](const CaptureDisplay& candidate) {
                    return saved.displayID && candidate.displayID == *saved.displayID;
                });
            if (!display) return false;
            addScreenCaptureSource(DisplayCaptureTarget{*display});
            return true;
        }
        case Kind::window: {
            const auto* window =
                firstWhere(screenTargets_.windows, [&](const CaptureWindow& candidate) {
                    std::optional<std::string> owner;
                    if (candidate.owningApplication)
                        owner = candidate.owningApplication->bundleIdentifier;
                    return sameOptional(candidate.title, saved.windowTitle) &&
                           sameOptional(owner, saved.windowOwnerBundleID);
                });
            if (!window) return false;
            // X11 window ids change whenever the program starts again: the record moves to the
            // window's id of now, so removed sources do not come back through old records.
            const std::string id = addScreenCaptureSource(WindowCaptureTarget{*window});
            if (id != saved.id) sourcesStore_->remove(saved.id);
            return true;
        }
        case Kind::application: {
            const auto* application =
                firstWhere(screenTargets_.applications, [&](const CaptureApplication& candidate) {
                    return saved.appBundleID && candidate.bundleIdentifier == *saved.appBundleID;
                });
            if (!application || screenTargets_.displays.empty()) return false;
            addScreenCaptureSource(
                ApplicationCaptureTarget{*application, screenTargets_.displays.front()});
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
    const auto& saved = prefs_.savedAudioInputIDs;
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
                screenTargets_.applications,
                [&](const CaptureApplication& app) { return app.bundleIdentifier == bundleID; }))
            addAppAudioChannel(*application);
    }
}

void AppModel::refreshScreenTargets() {
    if (!hasScreenRecordingPermission_) return;
    DeviceBackendInputLister lister(env_.audioSystem.devices());
    auto targets = CaptureDeviceDiscovery(lister, env_.cameras, env_.screens).fetchScreenTargets();
    if (!targets) return;
    screenTargets_ = std::move(*targets);
    emit devicesChanged();
}

std::optional<std::string> AppModel::defaultAudioInputUID() const {
    auto uid = env_.audioSystem.devices().defaultInputUid();
    if (!uid || uid->empty()) return std::nullopt;
    return *uid;
}

void AppModel::refreshDevicesLater(double delay) {
    postGuarded(delay, [](AppModel& model) { model.refreshDevices(); });
}

}  // namespace qm
