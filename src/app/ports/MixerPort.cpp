#include "app/ports/MixerPort.h"

#include "audio/AudioMixerEngine.h"

namespace qm {

// Channels do not follow video until the mixer has channel rows.
void EngineMixerPort::applyAudioFollowsVideo(const std::set<std::string>&) {}

bool EngineMixerPort::programMuted() const { return engine_.programMuted(); }

void EngineMixerPort::setProgramMuted(bool muted) { engine_.setProgramMuted(muted); }

void EngineMixerPort::applyMaster() { engine_.setProgramMuted(engine_.programMuted()); }

std::optional<std::string> EngineMixerPort::programOutputUID() const {
    if (const auto& output = engine_.programOutput()) return output->uid;
    return std::nullopt;
}

}  // namespace qm
