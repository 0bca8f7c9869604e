#pragma once

#include <functional>
#include <mutex>

#include "base/PcmBuffer.h"

namespace qm {

// Receives one program block: 1024 frames of the common format (48 kHz, stereo, float32,
// non-interleaved) and the host time of its first frame in seconds. Called on the mixer's tap
// thread; the buffer is valid only during the call and must not be modified (every sink gets the
// same one).
using ProgramAudioSink = std::function<void(const PcmBuffer& block, double hostTime)>;

// The four receivers of the program mix: recorder, NDI sender, stream sessions, replay buffer.
// Sinks are set and cleared from any thread at any time; `deliver` takes the lock only to copy
// the four closures, so a slow sink never blocks a setter and a cleared sink receives no further
// block (a block already being delivered still reaches the closure it copied).
class ProgramAudioSinks {
  public:
    void setProgramAudioSink(ProgramAudioSink sink) { set(program_, std::move(sink)); }
    void setNdiAudioSink(ProgramAudioSink sink) { set(ndi_, std::move(sink)); }
    void setStreamAudioSink(ProgramAudioSink sink) { set(stream_, std::move(sink)); }
    void setReplayAudioSink(ProgramAudioSink sink) { set(replay_, std::move(sink)); }

    // Tap thread: hands one block to the sinks in the order program, NDI, stream, replay.
    void deliver(const PcmBuffer& block, double hostTime) const;

  private:
    void set(ProgramAudioSink& slot, ProgramAudioSink sink) {
        std::lock_guard guard(sinkLock_);
        slot = std::move(sink);
    }

    mutable std::mutex sinkLock_;
    ProgramAudioSink program_;  // guarded by sinkLock_
    ProgramAudioSink ndi_;      // guarded by sinkLock_
    ProgramAudioSink stream_;   // guarded by sinkLock_
    ProgramAudioSink replay_;   // guarded by sinkLock_
};

}  // namespace qm
