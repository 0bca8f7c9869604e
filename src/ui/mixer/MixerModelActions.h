/*
 * Separates the mixer panel from the studio behind an abstract QObject, and declares the
 * implementation that works on the real routing and devices. Requests and the system audio filter
 * are pure virtual, while the remaining reads have empty defaults. The two signals carry no data:
 * a listener reads the lists again through the getters.
 */
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/SystemAudioFilter.h"
#include "platform/audio/AudioOutputDevice.h"
#include "platform/capture/ShareableContent.h"
#include "sources/AudioInputDevice.h"
#include "sources/ScreenTargets.h"

namespace qm {

class AudioRouting;
class DeviceCatalog;

// What the mixer panel reads of the studio and asks of it. Main thread only.
class MixerModelActions : public QObject {
    Q_OBJECT
  public:
    virtual void appendLog(const std::string& message) = 0;
    virtual void routeMacAudioIntoMixer() = 0;
    virtual void restoreDefaultOutput() = 0;
    // Empty when no filter can be given; MixerPanelActions::addSystemAudio() then logs a message
    // instead of adding a channel.
    virtual std::optional<SystemAudioFilter> systemAudioContentFilter() const = 0;
    virtual void addAppAudioChannel(const CaptureApplication& application) = 0;
    virtual void toggleSystemAudioExcludedApp(const std::string& bundleID) = 0;
    virtual void refreshScreenTargets() = 0;

    // The reads from here on default to empty or false, so an implementation without devices need
    // not override them. A forgotten override therefore shows as an empty list and not as a
    // compile error.
    virtual std::vector<AudioInputDevice> availableAudioInputs() const { return {}; }
    virtual std::vector<AudioOutputDevice> audioOutputDevices() const { return {}; }
    virtual ScreenTargets screenTargets() const { return {}; }
    // Asks the sound server now.
    virtual bool isSystemDeviceDefaultOutput() { return false; }
    virtual std::vector<std::string> systemAudioExcludedApps() const { return {}; }

  signals:
    // The device lists or the screen targets changed.
    void devicesChanged();
    // Announces only that the list changed; systemAudioExcludedApps() gives the new one.
    void systemAudioExcludedAppsChanged();
};

// The studio's audio routing and device catalog, and its message log.
class StudioMixerActions final : public MixerModelActions {
    Q_OBJECT
  public:
    StudioMixerActions(AudioRouting& routing, DeviceCatalog& devices,
                       std::function<void(const std::string&)> log, QObject* parent = nullptr);
    void appendLog(const std::string& message) override;
    void routeMacAudioIntoMixer() override;
    void restoreDefaultOutput() override;
    std::optional<SystemAudioFilter> systemAudioContentFilter() const override;
    void addAppAudioChannel(const CaptureApplication& application) override;
    void toggleSystemAudioExcludedApp(const std::string& bundleID) override;
    void refreshScreenTargets() override;
    std::vector<AudioInputDevice> availableAudioInputs() const override;
    std::vector<AudioOutputDevice> audioOutputDevices() const override;
    ScreenTargets screenTargets() const override;
    bool isSystemDeviceDefaultOutput() override;
    std::vector<std::string> systemAudioExcludedApps() const override;

  private:
    // Neither the routing nor the catalog is owned, and both are used by later calls, so they must
    // outlive this object.
    AudioRouting& routing_;
    DeviceCatalog& devices_;
    // Must hold a callable, since appendLog() invokes it without a check.
    std::function<void(const std::string&)> log_;
};

}  // namespace qm
