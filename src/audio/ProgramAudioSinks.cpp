/*
 * Swaps single receivers by publishing a changed copy of the whole set, while delivery walks the
 * set it loaded.
 */
#include "audio/ProgramAudioSinks.h"

namespace qm {

void ProgramAudioSinks::set(ProgramAudioSink Set::*slot, ProgramAudioSink sink) {
    // Held from copy to publish; otherwise two setters could copy the same set and lose one
    // change.
    std::lock_guard guard(setLock_);
    auto next = std::make_shared<Set>(*sinks_.current());
    (*next).*slot = std::move(sink);
    sinks_.publish(std::move(next));
}

void ProgramAudioSinks::deliver(const PcmBuffer& block, double hostTime) const {
    const std::shared_ptr<const Set> sinks = sinks_.load();
    for (const ProgramAudioSink* sink :
         {&sinks->program, &sinks->ndi, &sinks->stream, &sinks->replay}) {
        if (*sink) (*sink)(block, hostTime);
    }
}

}  // namespace qm
