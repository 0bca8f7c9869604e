/*
 * Tracks which output devices the program and the monitor buses are bound to and restarts playback
 * when those devices change. checkWatchedDevices compares a snapshot of the bound devices with the
 * last one and schedules a rebuild on a difference; stream failures arrive through
 * handleConfigurationChange. The delayed rebuild first looks the saved UIDs up again, then
 * restarts program and monitors. Loss of the sound server is tracked separately and polled until
 * it answers.
 */
#include <algorithm>

#include "audio/AudioLog.h"
#include "audio/AudioMixerEngine.h"
#include "base/Log.h"

// The output devices of the engine: scans, the program device, device events and rebuilds.

namespace qm {

namespace {
constexpr double rebuildDelaySeconds = 0.4;
constexpr double configChangeQuietSeconds = 1.0;
constexpr double serverRetrySeconds = 1.0;
}  // namespace

void AudioMixerEngine::bindOutputDevice(const AudioOutputDevice& device) {
    // The server resamples the 48 kHz program to the device's own rate, so nothing is pinned.
    if (pinAttempted_.insert(device.id).second) {
        audioLog("device " + std::to_string(device.id) + " (" + device.name +
                 "): the sound server converts the 48000 Hz program to its rate, nothing to pin");
    }
}

// A failed scan looks the same as no devices, so callers such as refreshOutputDevices then treat
// the outputs as missing.
std::vector<AudioOutputDevice> AudioMixerEngine::scanOutputDevices() {
    auto devices = system_.devices().outputDevices();
    if (!devices) {
        qCWarning(lcAudio).noquote()
            << "AudioMixer output device scan failed:" << devices.error().message().c_str();
        return {};
    }
    return *devices;
}

std::optional<AudioOutputDevice> AudioMixerEngine::deviceWithUID(const std::string& uid) {
    for (auto& device : scanOutputDevices()) {
        if (device.uid == uid) return device;
    }
    return std::nullopt;
}

void AudioMixerEngine::setProgramOutput(std::optional<AudioOutputDevice> device) {
    programOutput_ = device;
    programSavedUID_ = device ? std::optional(device->uid) : std::nullopt;
    programOutputOffline_ = false;
    watched_ = watchedDevices(scanOutputDevices());
    startProgramEngine();
    emit programChanged();
}

// One entry per bound UID, the saved UID taking precedence for the program. Since id and sample
// rate are included, a device that comes back under a new id or moves from 44100 to 48000 differs
// from the old snapshot; an absent one is held as no id and rate 0.
std::vector<AudioMixerEngine::WatchedDevice> AudioMixerEngine::watchedDevices(
    const std::vector<AudioOutputDevice>& present) const {
    std::vector<std::string> uids;
    if (programSavedUID_) {
        uids.push_back(*programSavedUID_);
    } else if (programOutput_) {
        uids.push_back(programOutput_->uid);
    }
    for (const auto& bus : monitorBuses_) {
        if (bus->savedUID) uids.push_back(*bus->savedUID);
    }
    std::vector<WatchedDevice> watched;
    for (const auto& uid : uids) {
        auto found = std::find_if(present.begin(), present.end(),
                                  [&uid](const AudioOutputDevice& d) { return d.uid == uid; });
        if (found == present.end()) {
            watched.push_back({uid, std::nullopt, 0});
        } else {
            watched.push_back({uid, found->id, found->sampleRate});
        }
    }
    return watched;
}

void AudioMixerEngine::followServer(
    const tl::expected<std::vector<AudioOutputDevice>, PulseError>& present) {
    if (present) {
        if (!serverLost_) return;
        audioLog("sound server reachable again");
        serverLost_ = false;
        serverError_.clear();
        refreshSystemChannels();
        emit soundServerReachableChanged();
        return;
    }
    if (!serverLost_) {
        qCWarning(lcAudio).noquote()
            << "AudioMixer lost the sound server:" << present.error().message().c_str();
        serverLost_ = true;
        serverError_ = present.error().message();
        emit soundServerReachableChanged();
    }
    // One retry is pending at a time. Its flag is cleared before the check, so a check that fails
    // again can post the next one, about a second later.
    if (!recheckPending_) {
        recheckPending_ = true;
        postGuarded(
            [this] {
                recheckPending_ = false;
                checkWatchedDevices();
            },
            serverRetrySeconds);
    }
}

void AudioMixerEngine::checkWatchedDevices() {
    // Our own streams starting and stopping change their devices too: only what is bound counts.
    auto present = system_.devices().outputDevices();
    followServer(present);
    auto watched = watchedDevices(present.value_or(std::vector<AudioOutputDevice>{}));
    if (watched == watched_) return;
    watched_ = std::move(watched);
    scheduleRebuild();
}

void AudioMixerEngine::refreshOutputDevices() {
    const auto outputBefore = programOutput_;
    const bool offlineBefore = programOutputOffline_;
    if (!programSavedUID_ && programOutput_) programSavedUID_ = programOutput_->uid;
    if (programSavedUID_) {
        if (auto found = deviceWithUID(*programSavedUID_)) {
            if (!programOutput_ || programOutput_->id != found->id || programOutputOffline_) {
                programOutput_ = found;
            }
            programOutputOffline_ = false;
        } else {
            // programOutput_ keeps the last known device while offline; a bus below, in contrast,
            // loses its device and keeps only the UID.
            programOutputOffline_ = true;
        }
    }
    for (auto& bus : monitorBuses_) {
        if (bus->savedUID) bus->device = deviceWithUID(*bus->savedUID);
    }
    publishMonitors();
    if (programOutput_ != outputBefore || programOutputOffline_ != offlineBefore)
        emit programChanged();
}

void AudioMixerEngine::rebuildAll() {
    audioLog("rebuildAll (program: " + (programOutput_ ? programOutput_->name : "none") +
             ", monitors: " + std::to_string(monitorBuses_.size()) + ")");
    ++rebuildCount_;
    startProgramEngine();
    for (auto& bus : monitorBuses_) startMonitorBus(*bus);
}

// Requests within the delay collapse into one: calls at 0.0, 0.1 and 0.3 s give a single rebuild
// at about 0.4 s.
void AudioMixerEngine::scheduleRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    postGuarded(
        [this] {
            // Cleared first, so a request made during the rebuild schedules another.
            rebuildPending_ = false;
            refreshOutputDevices();
            rebuildAll();
            // Counted from the end of the rebuild: one that ends at 20.0 holds off configuration
            // changes until 21.0.
            suppressConfigChangesUntil_ = clock_.now() + configChangeQuietSeconds;
        },
        rebuildDelaySeconds);
}

// Changes in the quiet window are dropped, not postponed, so failures reported while streams
// restart do not set off the next rebuild. checkWatchedDevices calls scheduleRebuild directly and
// is not held back by the window.
void AudioMixerEngine::handleConfigurationChange() {
    if (clock_.now() < suppressConfigChangesUntil_) return;
    scheduleRebuild();
}

}  // namespace qm
