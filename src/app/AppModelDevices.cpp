#include "app/AppModel.h"
#include "audio/AudioMixerEngine.h"
#include "scene/BaseSource.h"
#include "scene/SourcesStore.h"
#include "switcher/SwitcherEngine.h"

// The device refresh: the catalog re-reads the devices, then the saved inputs and output are
// restored and the saved sources rebuilt.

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

void AppModel::refreshDevices() {
    devices_->refreshExtensionStatus();
    audioRouting_->checkAudioDriversInstalled();
    devices_->refreshCaptureDevices();
    audioMixer_->addMissingInputs(settings_->savedAudioInputIDs(), devices_->captureDevices());
    audioRouting_->restoreProgramOutput();
    audioMixer_->reconnectMonitorOutputs();
    switcher_->updateAudioProgramSources();

    devices_->refreshScreenAccess();
    restoreSavedSources();
    audioRouting_->restoreSystemAudioChannels();
}

void AppModel::restoreSavedSources() {
    // A copy: the add operations rewrite the registry while it is walked.
    const auto records = sourcesStore_->saved();
    for (const auto& saved : records) {
        if (library_->sourceWithID(saved.id)) continue;
        if (!restoreDeviceSource(saved)) library_->restoreSavedSource(saved);
    }
    ndi_->restoreSceneNDISources();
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
            return saved.ndiName && ndi_->addNDISource(*saved.ndiName);
        default:
            return false;
    }
}

void AppModel::refreshDevicesLater(double delay) {
    postGuarded(delay, [](AppModel& model) { model.refreshDevices(); });
}

}  // namespace qm
