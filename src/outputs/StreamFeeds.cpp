/*
 * Two bounded queues share one mutex and one condition variable. Both yields push under the lock
 * and signal after releasing it, and next() sleeps until a queue holds something or finish() is
 * called. Finishing empties both queues, so waiting elements are discarded rather than delivered.
 */
#include "outputs/StreamFeeds.h"

namespace qm {

namespace {

// Appends to a bounded deque, dropping the oldest element when full; true when one was dropped.
template <class T>
bool pushNewest(std::deque<T>& queue, std::size_t capacity, T value) {
    bool dropped = false;
    // With capacity 2 and a, b queued, pushing c leaves b, c. The capacity must be at least 1,
    // since popping an empty deque is undefined.
    if (queue.size() >= capacity) {
        queue.pop_front();
        dropped = true;
    }
    queue.push_back(std::move(value));
    return dropped;
}

}  // namespace

StreamFeeds::StreamFeeds(std::size_t videoCapacity, std::size_t audioCapacity)
    : videoCapacity_(videoCapacity), audioCapacity_(audioCapacity) {}

bool StreamFeeds::yieldVideo(Frame frame) {
    bool dropped = false;
    {
        std::lock_guard guard(lock_);
        // False here means that no older frame was displaced, not that this one was accepted.
        if (finished_) return false;
        dropped = pushNewest(video_, videoCapacity_, std::move(frame));
    }
    ready_.notify_one();
    return dropped;
}

void StreamFeeds::yieldAudio(AudioChunk chunk) {
    {
        std::lock_guard guard(lock_);
        if (finished_) return;
        pushNewest(audio_, audioCapacity_, std::move(chunk));
    }
    ready_.notify_one();
}

std::optional<StreamFeeds::Item> StreamFeeds::next() {
    std::unique_lock guard(lock_);
    ready_.wait(guard, [&] { return finished_ || !audio_.empty() || !video_.empty(); });
    if (finished_) return std::nullopt;
    if (!audio_.empty()) {
        Item item = std::move(audio_.front());
        audio_.pop_front();
        return item;
    }
    // The wait ended, the feeds are not finished and there is no audio, so video_ cannot be empty.
    Item item = std::move(video_.front());
    video_.pop_front();
    return item;
}

void StreamFeeds::finish() {
    {
        std::lock_guard guard(lock_);
        finished_ = true;
        video_.clear();
        audio_.clear();
    }
    ready_.notify_all();
}

}  // namespace qm
