#include "audio/ProgramAudioSinks.h"

#include <array>

namespace qm {

void ProgramAudioSinks::deliver(const PcmBuffer& block, double hostTime) const {
    std::array<ProgramAudioSink, 4> sinks;
    {
        std::lock_guard guard(sinkLock_);
        sinks = {program_, ndi_, stream_, replay_};
    }
    for (const auto& sink : sinks) {
        if (sink) sink(block, hostTime);
    }
}

}  // namespace qm
