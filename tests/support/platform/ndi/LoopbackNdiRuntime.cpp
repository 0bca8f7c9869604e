/*
 * Passes video and audio frames from senders to receivers within the process, matching them by
 * source name at each send. A send copies the bytes once and queues the frame at each matching
 * receiver; `capture` takes the oldest, fills the caller's frame and keeps the bytes until the
 * matching free call. One lock guards all the lists, and the condition variable wakes waiting
 * captures.
 */
#include "platform/ndi/LoopbackNdiRuntime.h"

#include <algorithm>
#include <chrono>

namespace qm::ndi {
namespace {

// The handle is the owned object's address under another type. It stays valid as the lists grow,
// because the vectors hold pointers and the objects do not move.
template <class Tag, class Owned>
Tag* handleOf(const std::unique_ptr<Owned>& owned) {
    return reinterpret_cast<Tag*>(owned.get());
}

// Compares addresses without following the handle, so one that is not in the list erases nothing.
template <class Owned, class Tag>
void eraseHandle(std::vector<std::unique_ptr<Owned>>& list, Tag* handle) {
    std::erase_if(list, [&](const auto& owned) { return handleOf<Tag>(owned) == handle; });
}

// A copy of a sent frame's bytes, `rows` of `stride` each, that the queue keeps until it is freed.
std::shared_ptr<std::vector<std::uint8_t>> copiedBytes(const std::uint8_t* data, int stride,
                                                       int rows) {
    // Null data or a negative stride or row count gives an empty buffer. A stride of 1280 and 720
    // rows give 921600 bytes.
    const std::size_t size =
        data ? std::size_t(std::max(0, stride)) * std::size_t(std::max(0, rows)) : 0;
    return std::make_shared<std::vector<std::uint8_t>>(data, data + size);
}

}  // namespace

FinderInstance LoopbackNdiRuntime::createFinder(const FinderSettings&) {
    std::lock_guard guard(lock_);
    // The int's value is not used; it is allocated to give each finder an address of its own.
    finders_.push_back(std::make_unique<int>(0));
    return handleOf<FinderTag>(finders_.back());
}

// Every finder sees the same list, so the handle is not looked at.
std::vector<std::string> LoopbackNdiRuntime::currentSources(FinderInstance) {
    std::lock_guard guard(lock_);
    std::vector<std::string> names;
    for (const auto& sender : senders_) names.push_back(sender->name);
    return names;
}

void LoopbackNdiRuntime::destroyFinder(FinderInstance finder) {
    std::lock_guard guard(lock_);
    eraseHandle(finders_, finder);
}

ReceiverInstance LoopbackNdiRuntime::createReceiver(const ReceiverSettings& settings) {
    std::lock_guard guard(lock_);
    // The source need not exist yet: the name is stored and compared when something is sent.
    receivers_.push_back(std::make_unique<Receiver>(Receiver{settings.sourceName, {}, {}}));
    return handleOf<ReceiverTag>(receivers_.back());
}

// Fills either `video` or `audio` according to the result and leaves the other untouched. The
// receiver must not be destroyed while a capture waits on it, since it is used again after the
// wait.
CaptureResult LoopbackNdiRuntime::capture(ReceiverInstance instance, VideoFrame& video,
                                          AudioFrame& audio, int timeoutMs) {
    std::unique_lock guard(lock_);
    auto* receiver = reinterpret_cast<Receiver*>(instance);
    if (!arrived_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [&] { return !receiver->queue.empty(); })) {
        return CaptureResult::nothing;
    }
    Queued item = std::move(receiver->queue.front());
    receiver->queue.pop_front();
    const bool isVideo = item.isVideo;
    if (isVideo) {
        video = item.video;
    } else {
        audio = item.audio;
    }
    // Moving the item moves its shared pointer, not the bytes, so the data pointer just given to
    // the caller stays valid until `release`.
    receiver->captured.push_back(std::move(item));
    return isVideo ? CaptureResult::video : CaptureResult::audio;
}

void LoopbackNdiRuntime::release(ReceiverInstance instance, const std::uint8_t* data) {
    std::lock_guard guard(lock_);
    auto* receiver = reinterpret_cast<Receiver*>(instance);
    // Finds the frame by its data pointer, so the caller must pass back the pointer that `capture`
    // gave. Other receivers holding the same bytes keep them alive.
    std::erase_if(receiver->captured,
                  [&](const Queued& item) { return item.bytes && item.bytes->data() == data; });
}

void LoopbackNdiRuntime::freeVideo(ReceiverInstance receiver, const VideoFrame& video) {
    release(receiver, video.data);
}

void LoopbackNdiRuntime::freeAudio(ReceiverInstance receiver, const AudioFrame& audio) {
    release(receiver, audio.data);
}

void LoopbackNdiRuntime::destroyReceiver(ReceiverInstance receiver) {
    std::lock_guard guard(lock_);
    // Frees the receiver's queued and captured frames with it, so pointers from its captures must
    // not be used after this unless another receiver still holds the bytes.
    eraseHandle(receivers_, receiver);
}

std::size_t LoopbackNdiRuntime::receiverCount() {
    std::lock_guard guard(lock_);
    return receivers_.size();
}

SenderInstance LoopbackNdiRuntime::createSender(const SenderSettings& settings) {
    std::lock_guard guard(lock_);
    senders_.push_back(std::make_unique<Sender>(Sender{settings.name}));
    return handleOf<SenderTag>(senders_.back());
}

void LoopbackNdiRuntime::deliver(SenderInstance instance, Queued item) {
    std::lock_guard guard(lock_);
    const auto* sender = reinterpret_cast<Sender*>(instance);
    for (auto& receiver : receivers_) {
        // Names need not be unique: every receiver with this source name gets the frame, and with
        // none it is dropped.
        if (receiver->sourceName != sender->name) continue;
        // Video and audio share the queue. With a capacity of 4, a fifth frame sent before any
        // capture pushes out the first, whichever kind it is.
        if (receiver->queue.size() == kQueueCapacity) receiver->queue.pop_front();
        receiver->queue.push_back(item);  // receivers share the copied bytes
    }
    // Wakes all waiters, as they may belong to different receivers; each checks its own queue
    // again.
    arrived_.notify_all();
}

void LoopbackNdiRuntime::sendVideo(SenderInstance sender, const VideoFrame& video) {
    Queued item;
    item.bytes = copiedBytes(video.data, video.lineStride, video.height);
    item.video = video;
    // Points the copied description at the copied bytes, so the sender may reuse its buffer once
    // this returns.
    item.video.data = item.bytes->data();
    deliver(sender, std::move(item));
}

void LoopbackNdiRuntime::sendAudio(SenderInstance sender, const AudioFrame& audio) {
    Queued item;
    item.isVideo = false;
    // One row per channel: a channel stride of 1920 bytes and 2 channels copy 3840 bytes.
    item.bytes = copiedBytes(audio.data, audio.channelStride, audio.channelCount);
    item.audio = audio;
    item.audio.data = item.bytes->data();
    deliver(sender, std::move(item));
}

void LoopbackNdiRuntime::destroySender(SenderInstance sender) {
    std::lock_guard guard(lock_);
    // Frames already queued at receivers stay and can still be captured.
    eraseHandle(senders_, sender);
}

}  // namespace qm::ndi
