#pragma once

#include <functional>
#include <mutex>

#include "audio/PublishedSnapshot.h"
#include "base/PcmBuffer.h"

namespace qm {

// Receives one program block: 1024 frames of the common format (48 kHz, stereo, float32,
// non-interleaved) and the host time of its first frame in seconds. Called on the mixer's tap
// thread; the buffer is valid only during the call and must not be modified (every sink gets the
// same one).
using ProgramAudioSink = std::function<void(const PcmBuffer& block, double hostTime)>;

// The four receivers of the program mix: recorder, NDI sender, stream sessions, replay buffer.
// Sinks are set and cleared from any thread at any time, as a new set of four published whole;
// `deliver` reads the newest set without a lock or a copy, so a slow sink never blocks a setter,
// the tap thread never waits for one, and a cleared sink receives no further block (a block
// already being delivered still reaches the closure of the set it read). Replaced sets are freed
// by the setters, never by the tap thread.
class ProgramAudioSinks {
  public:
    void setProgramAudioSink(ProgramAudioSink sink) { set(&Set::program, std::move(sink)); }
    void setNdiAudioSink(ProgramAudioSink sink) { set(&Set::ndi, std::move(sink)); }
    void setStreamAudioSink(ProgramAudioSink sink) { set(&Set::stream, std::move(sink)); }
    void setReplayAudioSink(ProgramAudioSink sink) { set(&Set::replay, std::move(sink)); }

    // Tap thread: hands one block to the sinks in the order program, NDI, stream, replay.
    void deliver(const PcmBuffer& block, double hostTime) const;

  private:
    struct Set {
        ProgramAudioSink program;
        ProgramAudioSink ndi;
        ProgramAudioSink stream;
        ProgramAudioSink replay;
    };
    void set(ProgramAudioSink Set::*slot, ProgramAudioSink sink);

    std::mutex setLock_;            // serialises the setters; `deliver` never takes it
    PublishedSnapshot<Set> sinks_;  // published under setLock_
};

}  // namespace qm
