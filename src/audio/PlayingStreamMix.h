#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "audio/AudioLiveFeed.h"
#include "audio/PublishedSnapshot.h"
#include "base/PcmBuffer.h"

namespace qm {

// Sums the playing streams of one system-audio channel by time. Each stream fills a ring of its
// own; a 1024-frame block goes out once every stream has covered it, so the channel runs at the
// streams' own rate. A stream that falls further behind than the jitter target (a new one that has
// not delivered yet, or one that paused) counts as silence from then on, until it delivers again;
// its next delivery then lines up with the newest audio of the others.
//
// Threads: `makeStream` and `setStreams` on the main thread, which publishes the set of streams
// as an immutable snapshot and retires the replaced one. Each stream is written by its own
// delivery thread. The summing is a turn that a writer takes without waiting: a writer that does
// not get it leaves its frames in its ring for the writer holding the turn, which looks again
// before it leaves. The turn's holder emits the blocks, so `Emit` runs on one thread at a time.
// No writer locks, allocates or frees.
class PlayingStreamMix {
  public:
    static constexpr std::size_t blockFrames = 1024;
    static constexpr std::size_t lagFrames = AudioLiveFeed::targetFrames;
    static constexpr std::size_t capacityFrames = 16384;
    using Emit = std::function<void(PcmBuffer& block)>;

    // The ring one stream's delivery thread writes.
    class Stream {
      public:
        Stream() = default;
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

      private:
        friend class PlayingStreamMix;
        // Writer: appends interleaved stereo frames; what does not fit is dropped.
        void push(const float* interleaved, std::size_t frames);
        // Turn holder.
        std::size_t queued() const;
        // Adds up to `frames` queued frames into the planes and drops them; returns how many.
        std::size_t takeInto(float* left, float* right, std::size_t frames);

        std::unique_ptr<float[]> samples_ = std::make_unique<float[]>(2 * capacityFrames);
        std::atomic<std::size_t> written_{0};  // frames ever written, by the writer
        std::atomic<std::size_t> read_{0};     // frames ever taken, by the turn holder
        // Turn holder only.
        enum class State { joining, delivering, silent };
        State state_ = State::joining;
        std::size_t silence_ = 0;  // frames of silence that line it up, taken before its own
    };
    using Streams = std::vector<std::shared_ptr<Stream>>;

    explicit PlayingStreamMix(Emit onBlock) : emit_(std::move(onBlock)) {}

    // Main thread: a new stream, heard once `setStreams` lists it.
    static std::shared_ptr<Stream> makeStream() { return std::make_shared<Stream>(); }
    void setStreams(Streams streams);
    // A stream's delivery thread: appends its interleaved stereo frames and emits every block
    // now complete, unless another writer holds the turn.
    void write(Stream& stream, const float* interleaved, std::size_t frames);

  private:
    // Turn holder: the most frames any delivering stream holds.
    static std::size_t leadFill(const Streams& streams);
    // Turn holder: lines up the streams that delivered again, then emits what is complete.
    void mix(const Streams& streams);
    // Turn holder: emits one block if every aligned stream covers it or the lead is too far ahead.
    bool emitBlock(const Streams& streams);

    const Emit emit_;
    PublishedSnapshot<Streams> streams_;
    std::atomic<bool> mixing_{false};
    std::atomic<std::uint64_t> writes_{0};
    PcmBuffer block_{AudioFormat::common(), blockFrames};  // turn holder only
};

}  // namespace qm
