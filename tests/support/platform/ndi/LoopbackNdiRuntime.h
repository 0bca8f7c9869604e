#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ndi/NdiRuntime.h"

namespace qm::ndi {

// An NDI network inside the process, for tests: senders are published by name and finders
// list them in the order they were made; a receiver gets what is sent to its source name
// through a bounded queue that keeps the newest frames, and its capture waits on a condition
// variable up to its timeout. Frames are copied on send; captured frames stay valid until freed.
class LoopbackNdiRuntime final : public NdiRuntime {
  public:
    static constexpr std::size_t kQueueCapacity = 4;

    bool initialize() override { return true; }
    std::string version() override { return "loopback"; }

    FinderInstance createFinder(const FinderSettings& settings) override;
    std::vector<std::string> currentSources(FinderInstance finder) override;
    void destroyFinder(FinderInstance finder) override;

    ReceiverInstance createReceiver(const ReceiverSettings& settings) override;
    CaptureResult capture(ReceiverInstance receiver, VideoFrame& video, AudioFrame& audio,
                          int timeoutMs) override;
    void freeVideo(ReceiverInstance receiver, const VideoFrame& video) override;
    void freeAudio(ReceiverInstance receiver, const AudioFrame& audio) override;
    void destroyReceiver(ReceiverInstance receiver) override;

    SenderInstance createSender(const SenderSettings& settings) override;
    void sendVideo(SenderInstance sender, const VideoFrame& video) override;
    void sendAudio(SenderInstance sender, const AudioFrame& audio) override;
    void destroySender(SenderInstance sender) override;

    // Receivers that exist now (made and not destroyed).
    std::size_t receiverCount();

  private:
    struct Queued {
        bool isVideo = true;
        VideoFrame video;
        AudioFrame audio;
        std::shared_ptr<std::vector<std::uint8_t>> bytes;
    };
    struct Receiver {
        std::string sourceName;
        std::deque<Queued> queue;
        std::vector<Queued> captured;  // handed out, not yet freed
    };
    struct Sender {
        std::string name;
    };
    void deliver(SenderInstance sender, Queued item);
    void release(ReceiverInstance receiver, const std::uint8_t* data);

    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::unique_ptr<Sender>> senders_;      // guarded by lock_, in creation order
    std::vector<std::unique_ptr<Receiver>> receivers_;  // guarded by lock_
    std::vector<std::unique_ptr<int>> finders_;         // guarded by lock_
};

}  // namespace qm::ndi
