#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/PcmBuffer.h"
#include "base/PixelBuffer.h"
#include "base/SerialQueue.h"
#include "sources/NDIManager.h"

namespace qm {

// The program as an NDI source. Every copy and send runs on "Quillmarrow.NDISend", which keeps
// one video and one audio buffer, reallocated only when a size changes. `sendVideo` (the frame
// clock's thread) caps the output near 60 frames per second and returns once the frame is
// copied; `sendAudio` (the audio tap thread) returns at once and never drops a block.
class NDISender : public std::enable_shared_from_this<NDISender> {
  public:
    static constexpr double kMinVideoInterval = 1.0 / 60.0;

    // Null when NDI is unavailable or the runtime refuses a sender.
    static std::shared_ptr<NDISender> create(NDIManager& manager, std::string name);
    ~NDISender();
    NDISender(const NDISender&) = delete;
    NDISender& operator=(const NDISender&) = delete;

    void sendVideo(const PixelBufferRef& frame, double time);
    // The block need only live during the call (the mixer's tap reuses it): it is copied once.
    void sendAudio(const PcmBuffer& block);
    // Lets the queued sends finish, then destroys the send instance; later calls send nothing.
    void teardown();

    // Times the video buffer was (re)allocated.
    std::size_t videoBufferAllocations() const { return videoBufferAllocations_; }

  private:
    NDISender(ndi::NdiRuntime& runtime, ndi::SenderInstance send)
        : runtime_(runtime), send_(send) {}

    void sendQueuedVideo();
    void sendQueuedAudio(const PcmBuffer& block);

    ndi::NdiRuntime& runtime_;
    double lastVideoTime_ = -1;  // frame clock's thread only
    // Queue only.
    ndi::SenderInstance send_;
    std::vector<std::uint8_t> videoBuffer_;
    int videoWidth_ = 0;
    int videoHeight_ = 0;
    int videoStride_ = 0;
    std::vector<float> audioBuffer_;
    std::atomic<std::size_t> videoBufferAllocations_{0};
    SerialQueue queue_{"Quillmarrow.NDISend"};  // last: drained before the rest goes
};

// The current NDI output, if any. The lock is held only to copy or swap the reference; readers
// call the sender outside it.
class NDISenderHolder {
  public:
    std::shared_ptr<NDISender> sender() const;
    // Installs a sender, or none, and tears the previous one down outside the lock.
    void setSender(std::shared_ptr<NDISender> sender);

  private:
    mutable std::mutex lock_;
    std::shared_ptr<NDISender> sender_;  // guarded by lock_
};

}  // namespace qm
