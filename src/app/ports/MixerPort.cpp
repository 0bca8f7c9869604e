#include "app/ports/MixerPort.h"

#include "audio/AudioMixerEngine.h"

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

std::vector<std::string> EngineMixerPort::removableChannelIDs() const {
    std::vector<std::string> ids;
    for (const auto& row : engine_.channels()) {
        if (row.removable) ids.push_back(row.id);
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
