#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "audio/AudioLiveFeed.h"
#include "base/PcmBuffer.h"

namespace qm {

// Sums the playing streams of one system-audio channel by time. Each stream keeps its own queue;
// a 1024-frame block goes out once every stream has covered it, so the channel runs at the
// streams' own rate. A stream that falls further behind than the jitter target (a new one that has
// not delivered yet, or one that paused) counts as silence from then on, until it delivers again;
// its next delivery then lines up with the newest audio of the others.
//
// Not thread-safe: its owner's lock guards it. Allocates only when a stream is added.
class PlayingStreamMix {
  public:
    static constexpr std::size_t blockFrames = 1024;
    static constexpr std::size_t lagFrames = AudioLiveFeed::targetFrames;
    static constexpr std::size_t capacityFrames = 16384;
    using Emit = std::function<void(PcmBuffer& block)>;

    void addStream(std::uint32_t key);
    void removeStream(std::uint32_t key);
    bool hasStream(std::uint32_t key) const { return streams_.contains(key); }
    void clear() { streams_.clear(); }
    // Appends interleaved stereo frames of one added stream and emits every block now complete.
    void write(std::uint32_t key, const float* interleaved, std::size_t frames, const Emit& emit);

  private:
    struct Queue {
        std::vector<float> samples = std::vector<float>(2 * capacityFrames);  // interleaved ring
        std::size_t head = 0;                                                 // first queued frame
        std::size_t fill = 0;
        enum class State { joining, delivering, silent };
        State state = State::joining;
        void push(const float* interleaved, std::size_t frames);
        void pushSilence(std::size_t frames);
        // Adds up to `frames` queued frames into the planes and drops them; returns how many.
        std::size_t takeInto(float* left, float* right, std::size_t frames);
    };
    // The most frames any delivering stream holds.
    std::size_t leadFill() const;
    // Emits one block if every aligned stream covers it or the lead is too far ahead.
    bool emitBlock(const Emit& emit);

    std::map<std::uint32_t, Queue> streams_;
    PcmBuffer block_{AudioFormat::common(), blockFrames};
};

}  // namespace qm
