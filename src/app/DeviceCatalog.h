#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainQueueTimers.h"
#include "base/Lifetime.h"
#include "outputs/SystemExtensionManager.h"
#include "platform/audio/AudioInputSource.h"
#include "platform/audio/AudioOutputDevice.h"
#include "platform/capture/VideoCaptureBackend.h"
#include "sources/AudioInputDevice.h"
#include "sources/ScreenTargets.h"

namespace qm {

class AudioMixerEngine;
class AudioSystem;
class MainQueue;
class ScreenCaptureBackend;
class Settings;
class VirtualCameraBackend;

// What the interface offers to add: cameras, audio inputs and outputs, screen targets and
// whether the screen may be captured, re-read by each refresh; after every burst of changes of
// the sound server's device list the audio lists are re-read and the mixer follows them. Also
// the camera extension's status.
//
// Main thread only; reports from the sound server's and the extension's threads arrive through
// the main queue and are dropped once the catalog is gone.
class DeviceCatalog : public QObject {
    Q_OBJECT
  public:
    // The sound server reports each sink and source of one change apart; one pass follows a burst.
    static constexpr double kDeviceChangeSettle = 0.1;

    struct Ports {
        AudioSystem& audioSystem;
        VideoCaptureBackend& cameras;
        ScreenCaptureBackend& screens;
        MainQueue& mainQueue;
        std::shared_ptr<VirtualCameraBackend> virtualCameraBackend;  // no extension when absent
        std::function<void(const std::string&)> log;
    };
    // What follows a change of the audio device list.
    struct AudioFollowers {
        AudioMixerEngine& mixer;
        Settings& settings;
        std::function<void()> checkAudioDrivers;
    };

    DeviceCatalog(Ports ports, AudioFollowers followers);
    ~DeviceCatalog() override;
    DeviceCatalog(const DeviceCatalog&) = delete;
    DeviceCatalog& operator=(const DeviceCatalog&) = delete;

    const SystemExtensionManager::Status& extensionStatus() const { return extensionStatus_; }
    // The manager's reports, from any thread, become the status on the main queue.
    void followExtension(SystemExtensionManager& manager);
    // An extension whose device is present counts as activated while nothing else is known.
    void refreshExtensionStatus();

    const std::vector<VideoDeviceInfo>& availableCameras() const { return availableCameras_; }
    const std::vector<AudioInputDevice>& availableAudioInputs() const {
        return availableAudioInputs_;
    }
    const std::vector<AudioOutputDevice>& audioOutputDevices() const { return audioOutputDevices_; }
    std::vector<AudioInputSource> captureDevices() const;
    // The sound server's default capture source; none when the server cannot be asked.
    std::optional<std::string> defaultAudioInputUID() const;
    bool hasScreenRecordingPermission() const { return hasScreenRecordingPermission_; }
    const ScreenTargets& screenTargets() const { return screenTargets_; }

    // Re-reads the cameras and the audio inputs and outputs.
    void refreshCaptureDevices();
    // Asks whether the screen may be captured and re-reads its targets, logging the outcome;
    // announces the devices.
    void refreshScreenAccess();
    // Re-reads the screen targets when capture is permitted.
    void refreshScreenTargets();
    // Follows the sound server's device list from now on.
    void listenForAudioDevices();

  signals:
    void devicesChanged();
    void extensionStatusChanged();

  private:
    void refreshAudioDeviceLists();
    void audioDevicesChanged();

    Ports ports_;
    AudioFollowers followers_;
    SystemExtensionManager::Status extensionStatus_;
    std::vector<VideoDeviceInfo> availableCameras_;
    std::vector<AudioInputDevice> availableAudioInputs_;
    std::vector<AudioOutputDevice> audioOutputDevices_;
    bool hasScreenRecordingPermission_ = false;
    ScreenTargets screenTargets_;
    int audioDeviceListener_ = 0;
    std::unique_ptr<Debouncer> audioDeviceChange_;
    Lifetime lifetime_;
};

}  // namespace qm
