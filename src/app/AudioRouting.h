#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "audio/SystemAudioFilter.h"
#include "platform/audio/AudioOutputDevice.h"
#include "platform/audio/PulseError.h"
#include "sources/ScreenTargets.h"

namespace qm {

class AudioMixerEngine;
class AudioSystem;
class DeviceCatalog;
class Settings;

// The companion audio devices on the sound server, and the system's sound in the mixer: through
// the companion device as the default output, or through system and application audio channels.
// Also the saved Program output and system audio channels brought back when their devices are.
//
// Main thread only.
class AudioRouting : public QObject {
    Q_OBJECT
  public:
    struct Ports {
        AudioSystem& audioSystem;
        Settings& settings;
        AudioMixerEngine& mixer;
        DeviceCatalog& devices;
        std::function<void(const std::string&)> log;
        // Re-reads the devices after `delay` seconds, unless the studio is gone by then.
        std::function<void(double delay)> refreshDevicesLater;
    };
    // What was saved at start: the inputs and the Program output to bring back.
    struct Saved {
        std::vector<std::string> audioInputIDs;
        std::optional<std::string> programOutputUID;
    };

    AudioRouting(Ports ports, Saved saved);
    AudioRouting(const AudioRouting&) = delete;
    AudioRouting& operator=(const AudioRouting&) = delete;

    // The companion audio devices on the sound server.
    bool audioDriverInstalled() const { return audioDriverInstalled_; }
    void checkAudioDriversInstalled();
    void installAudioDrivers();
    void uninstallAudioDrivers();

    void routeMacAudioIntoMixer();
    void restoreDefaultOutput();
    bool isSystemDeviceDefaultOutput();
    // When a companion device is the default output (at quit, or at start after a studio was
    // killed while routed), the remembered device, else the first other output, becomes the
    // default again, so that other programs are heard.
    void releaseDefaultOutput();
    std::vector<std::string> systemAudioExcludedApps() const;
    void toggleSystemAudioExcludedApp(const std::string& bundleID);
    std::optional<SystemAudioFilter> systemAudioContentFilter() const;
    void addAppAudioChannel(const CaptureApplication& application);
    bool hasProgramAudio() const;

    // The saved Program output and system audio channels, where they are missing and can be made.
    void restoreProgramOutput();
    void restoreSystemAudioChannels();
    // The message log follows the sound server; its return restores the saved outputs.
    void followSoundServer();

  signals:
    void audioDriverInstalledChanged();
    void systemAudioExcludedAppsChanged();

  private:
    // Sets the default output and logs the outcome; false when the server refused.
    bool setDefaultOutputTo(const AudioOutputDevice& device);
    bool hasSystemAudioChannel(const std::string& id) const;
    void finishAudioDriverChange(const tl::expected<void, PulseError>& result,
                                 const std::string& action);
    void soundServerReachabilityChanged();

    Ports ports_;
    Saved saved_;
    bool audioDriverInstalled_ = false;
    // This run made the companion device the default output and has not put it back.
    bool routedIntoMixer_ = false;
};

}  // namespace qm
