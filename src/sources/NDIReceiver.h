#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/PcmBuffer.h"
#include "base/PixelBuffer.h"
#include "sources/NDIManager.h"
#include "sources/PixelBufferRecycler.h"

namespace qm {

// One NDI source received on its own thread, "Quillmarrow.NDIRecv": video frames become BGRA
// pictures from a recycler of the frame's size, planar-float audio frames become PCM buffers
// with the sender's rate and channels. `onVideo` and `onAudio` run on that thread and are set
// before `start`. The loop ends within one capture timeout of `stop` and then destroys its
// receiver instance; a later `start` makes a new one for the same name, or lets a loop that has
// not noticed the stop yet go on. `start` and `stop` never wait for the receive thread: an ended
// thread is joined by the next one, and by the destructor.
class NDIReceiver {
  public:
    static constexpr int kCaptureTimeoutMs = 1000;
    static constexpr std::size_t kPoolBuffers = 6;
    using VideoHandler = std::function<void(PixelBufferRef)>;
    using AudioHandler = std::function<void(PcmBufferRef)>;

    // Null when NDI is unavailable or the runtime refuses a receiver for the name.
    static std::unique_ptr<NDIReceiver> create(NDIManager& manager, std::string sourceName);
    ~NDIReceiver();
    NDIReceiver(const NDIReceiver&) = delete;
    NDIReceiver& operator=(const NDIReceiver&) = delete;

    const std::string& sourceName() const { return sourceName_; }
    void setOnVideo(VideoHandler handler) { onVideo_ = std::move(handler); }
    void setOnAudio(AudioHandler handler) { onAudio_ = std::move(handler); }

    // Starts the receive thread unless it runs.
    void start();
    // Tells the receive loop to end; it does within one capture timeout, on its own thread.
    void stop();
    // Stops and waits for the receive thread to end (at most about one capture timeout).
    void stopAndWait();
    bool isRunning() const { return running_; }
    // Pictures pools made so far: one per frame size met in a row.
    std::size_t poolsMade() const { return poolsMade_; }

  private:
    NDIReceiver(ndi::NdiRuntime& runtime, std::string sourceName, ndi::ReceiverInstance recv)
        : runtime_(runtime), sourceName_(std::move(sourceName)), recv_(recv) {}

    static ndi::ReceiverSettings settingsFor(const std::string& sourceName);
    void receiveLoop();
    // Whether the loop ends; if so it has released its instance. A `start` since the loop saw
    // `running_` clear keeps it going.
    bool endLoop();
    void cleanupLocked();
    PixelBufferRef convertVideo(const ndi::VideoFrame& frame);
    PcmBufferRef convertAudio(const ndi::AudioFrame& frame) const;

    ndi::NdiRuntime& runtime_;
    const std::string sourceName_;
    VideoHandler onVideo_;
    AudioHandler onAudio_;
    std::atomic<bool> running_{false};  // written under cleanupLock_, read by the loop without it
    std::thread thread_;                // controlling thread only

    std::mutex cleanupLock_;
    bool loopAlive_ = false;      // guarded by cleanupLock_: a loop runs and has not released recv_
    ndi::ReceiverInstance recv_;  // guarded by cleanupLock_ while no loop is alive
    bool cleanedUp_ = false;      // guarded by cleanupLock_

    // Receive thread only.
    std::unique_ptr<PixelBufferRecycler> pool_;
    int poolW_ = 0;
    int poolH_ = 0;
    std::atomic<std::size_t> poolsMade_{0};
};

}  // namespace qm
