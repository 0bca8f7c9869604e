#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "base/PixelBuffer.h"
#include "base/SerialQueue.h"
#include "outputs/VirtualCameraFrameSink.h"
#include "platform/virtualcam/VirtualCameraBackend.h"
#include "platform/virtualcam/YuyvConverter.h"

namespace qm {

class HostClock;

// Feeds the program, as 1920×1080 frames at 30 fps, to the loopback node labelled "Quillmarrow",
// which other programs open as a camera. `send` only leaves the newest frame in a slot; the
// queue "com.fenwright.Quillmarrow.cmiosink" finds and sets up the node (at most one search
// every 2 s), converts each frame to YUYV into a free device buffer and submits it. Frames are
// dropped, never waited for, when no node is there or every buffer is still with the consumer.
// A node that goes away is closed and searched for again.
//
// Threads: `send` on any thread (the frame-clock thread); `closeAndHold`, `resume` on any thread
// but the queue. `slotLock_` guards the slot; everything else belongs to the queue.
class VirtualCameraSinkClient final : public VirtualCameraFrameSink {
  public:
    static constexpr int kBufferCount = 4;
    static constexpr double kConnectRetrySeconds = 2.0;
    // Frames closer than this to the last one sent are dropped: the node announces 30 fps.
    static constexpr double kMinimumFrameSpacing = 1.0 / 30 - 0.002;

    VirtualCameraSinkClient(std::shared_ptr<VirtualCameraBackend> backend, const HostClock& clock);
    ~VirtualCameraSinkClient() override;
    VirtualCameraSinkClient(const VirtualCameraSinkClient&) = delete;
    VirtualCameraSinkClient& operator=(const VirtualCameraSinkClient&) = delete;

    // Never blocks; an older frame still waiting is replaced.
    void send(const PixelBufferRef& frame, double hostTime) override;

    // True when a video node's name is the camera's name or contains the extension's bundle
    // identifier. Reads names only; opens nothing.
    static bool isDevicePresent(VirtualCameraBackend& backend);

    // Closes the node and stops searching until `resume`; returns once the node is closed (so
    // that the module can be unloaded).
    void closeAndHold();
    void resume();

    bool isConnected() const { return connected_.load(std::memory_order_acquire); }
    // Returns once the work queued so far has run.
    void waitForQueue();

  private:
    void step();
    void connectIfNeeded(double now);
    bool connect();
    void enqueue(const PixelBuffer& frame, double now);
    void disconnect();

    std::shared_ptr<VirtualCameraBackend> backend_;
    const HostClock& clock_;

    std::mutex slotLock_;
    PixelBufferRef waiting_;   // guarded by slotLock_
    bool stepQueued_ = false;  // guarded by slotLock_

    std::atomic<bool> connected_{false};
    // Queue only.
    std::unique_ptr<VirtualCameraDevice> device_;
    int deviceIndex_ = -1;
    std::optional<double> lastConnectAttempt_;
    std::optional<double> lastSentAt_;
    bool held_ = false;
    YuyvConverter converter_;

    // Last: destroyed first, so queued work still finds every member above.
    SerialQueue queue_{"com.fenwright.Quillmarrow.cmiosink"};
};

}  // namespace qm
