/*
 * Adapts the audio engine to the narrower interface that the model uses. Calls and queries go to
 * the engine, and its Qt signals come back as plain callbacks. The port keeps no mixer state, only
 * a reference and its connections, so the engine must outlive it.
 */
#include "app/ports/MixerPort.h"

#include <algorithm>

#include "audio/AudioMixerEngine.h"
#include "audio/DeviceAudioChannel.h"
#include "audio/SystemAudioChannel.h"

namespace qm {

EngineMixerPort::EngineMixerPort(AudioMixerEngine& engine) : engine_(engine) {
    // The callback is looked up at each signal, so it can be assigned after construction or left
    // empty.
    channelsConnection_ = QObject::connect(&engine_, &AudioMixerEngine::channelsChanged, [this] {
        if (onChannelsChanged) onChannelsChanged();
    });
    sfxConnection_ = QObject::connect(&engine_, &AudioMixerEngine::sfxPlayingChanged, [this] {
        if (onSfxPlayingChanged) onSfxPlayingChanged(engine_.sfxPlaying());
    });
    // The signal also covers master gain, mute and the offline flag, so this callback can run
    // while the output stays the same.
    programConnection_ = QObject::connect(&engine_, &AudioMixerEngine::programChanged, [this] {
        if (onProgramOutputChanged) onProgramOutputChanged();
    });
}

// The lambdas were connected without a receiver object, so Qt would keep calling them with a
// dangling `this` if they stayed connected.
EngineMixerPort::~EngineMixerPort() {
    QObject::disconnect(channelsConnection_);
    QObject::disconnect(sfxConnection_);
    QObject::disconnect(programConnection_);
}

bool EngineMixerPort::sfxPlaying() const { return engine_.sfxPlaying(); }

void EngineMixerPort::playSoundEffect(const std::filesystem::path& file, float gain, double fadeIn,
                                      double fadeOut) {
    engine_.playSoundEffect(file, gain, fadeIn, fadeOut);
}

void EngineMixerPort::stopSoundEffect() { engine_.stopSoundEffect(); }

bool EngineMixerPort::anyMonitorOutput() const {
    const auto& buses = engine_.monitors();
    return std::any_of(buses.begin(), buses.end(), [this](const MonitorInfo& bus) {
        const auto* running = engine_.monitorBus(bus.id);
        // A listed bus counts only if the engine has it and a device is set.
        return running != nullptr && running->device.has_value();
    });
}

void EngineMixerPort::applyAudioFollowsVideo(const std::set<std::string>& programSourceIDs) {
    engine_.applyAudioFollowsVideo(programSourceIDs);
}

// Inputs the operator added: capture devices and system or application audio. Channels that
// come with a source (NDI audio) are made again by their source.
std::vector<std::string> EngineMixerPort::removableChannelIDs() const {
    std::vector<std::string> ids;
    for (const auto& row : engine_.channels()) {
        const auto* channel = engine_.channel(row.id);
        // A row without a processor gives null, which fails both casts and is skipped.
        if (row.removable && (dynamic_cast<const DeviceAudioChannel*>(channel) ||
                              dynamic_cast<const SystemAudioChannel*>(channel)))
            ids.push_back(row.id);
    }
    return ids;
}

bool EngineMixerPort::programMuted() const { return engine_.programMuted(); }

void EngineMixerPort::setProgramMuted(bool muted) { engine_.setProgramMuted(muted); }

void EngineMixerPort::applyMaster() { engine_.applyMaster(); }

std::optional<std::string> EngineMixerPort::programOutputUID() const {
    // The chosen device is reported even while it is offline.
    if (const auto& output = engine_.programOutput()) return output->uid;
    return std::nullopt;
}

}  // namespace qm
