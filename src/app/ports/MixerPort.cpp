#include "app/ports/MixerPort.h"

#include "audio/AudioMixerEngine.h"
#include "audio/DeviceAudioChannel.h"
#include "audio/SystemAudioChannel.h"

namespace qm {

EngineMixerPort::EngineMixerPort(AudioMixerEngine& engine) : engine_(engine) {
    channelsConnection_ = QObject::connect(&engine_, &AudioMixerEngine::channelsChanged, [this] {
        if (onChannelsChanged) onChannelsChanged();
    });
}

EngineMixerPort::~EngineMixerPort() { QObject::disconnect(channelsConnection_); }

void EngineMixerPort::applyAudioFollowsVideo(const std::set<std::string>& programSourceIDs) {
    engine_.applyAudioFollowsVideo(programSourceIDs);
}

// Inputs the operator added: capture devices and system or application audio. Channels that
// come with a source (NDI audio) are made again by their source.
std::vector<std::string> EngineMixerPort::removableChannelIDs() const {
    std::vector<std::string> ids;
    for (const auto& row : engine_.channels()) {
        const auto* channel = engine_.channel(row.id);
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
    if (const auto& output = engine_.programOutput()) return output->uid;
    return std::nullopt;
}

}  // namespace qm
