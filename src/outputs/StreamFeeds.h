#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>

#include "outputs/StreamTransport.h"

namespace qm {

// The two newest-only feeds of a session (video frames, audio chunks) with one consumer, the
// session's pump. Producers never wait: a full feed drops its oldest element. The consumer
// takes audio first, so a slow video encode cannot starve the sound.
class StreamFeeds {
  public:
    using Item = std::variant<Frame, AudioChunk>;

    StreamFeeds(std::size_t videoCapacity, std::size_t audioCapacity);

    // True when an older frame was dropped to make room.
    bool yieldVideo(Frame frame);
    void yieldAudio(AudioChunk chunk);
    // Blocks until an element is available; nullopt once the feeds are finished.
    std::optional<Item> next();
    // Wakes the consumer and refuses every later element.
    void finish();

  private:
    const std::size_t videoCapacity_;
    const std::size_t audioCapacity_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Frame> video_;       // guarded by lock_
    std::deque<AudioChunk> audio_;  // guarded by lock_
    bool finished_ = false;         // guarded by lock_
};

}  // namespace qm
