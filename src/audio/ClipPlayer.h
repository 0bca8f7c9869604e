#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/PublishedSnapshot.h"
#include "base/PcmBuffer.h"

namespace qm {

// A clip channel's player in one mix (the program or one monitor bus). The main thread hands it
// whole buffers in the common format; the mix's render thread adds the playing one, at the
// player's volume, into its sum. A published buffer is never changed again: the render thread
// reads it without a lock, and `play` or `stop` only swaps which buffer is published; the main
// thread frees a replaced one once the render thread has let go of it. The render thread keeps
// its own position, so every player plays a buffer from its start.
class ClipPlayer {
  public:
    // Main thread. `attached`: the player sits in a mix that renders; only then does it play.
    bool isAttached() const { return attached_; }
    void setAttached(bool attached);
    // Cuts whatever plays and starts `buffer` from its first frame.
    void play(std::shared_ptr<const PcmBuffer> buffer);
    // Discards what plays; the player stays ready for the next buffer.
    void stop() { play(nullptr); }

    // Any thread; ramped over the next render cycle.
    void setVolume(float volume) { volume_.store(volume, std::memory_order_relaxed); }
    float volume() const { return volume_.load(std::memory_order_relaxed); }

    // Render thread: adds the next `frames` frames into `left` and `right`.
    void mixInto(float* left, float* right, std::uint32_t frames);

  private:
    // One play: a fresh object each time, so the render thread tells two plays of one buffer
    // apart.
    struct Clip {
        std::shared_ptr<const PcmBuffer> buffer;
    };

    bool attached_ = false;  // main thread
    PublishedSnapshot<Clip> published_{nullptr};
    std::atomic<float> volume_{1.0f};
    // Render thread only.
    std::shared_ptr<const Clip> playing_;
    std::uint32_t position_ = 0;
    float lastVolume_ = 1.0f;
};

}  // namespace qm
