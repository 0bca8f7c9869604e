/*
 * Carries frames from the caller's thread to a video loopback device through a one-frame slot and
 * a serial queue. Each step takes the slot's frame, opens the device if there is none, and passes
 * the frame to enqueue, which converts it into a device buffer and submits it. A set device_ means
 * a node that is fully set up and streaming; disconnect clears it, and a later frame starts the
 * next search. No timer is involved: without frames nothing is opened or retried.
 */
#include "outputs/VirtualCameraSinkClient.h"

#include <cerrno>

#include "base/HostClock.h"
#include "base/Log.h"
#include "outputs/CameraExtension.h"

namespace qm {

VirtualCameraSinkClient::VirtualCameraSinkClient(std::shared_ptr<VirtualCameraBackend> backend,
                                                 const HostClock& clock)
    : backend_(std::move(backend)),
      clock_(clock),
      converter_(CameraExtension::width, CameraExtension::height) {}

VirtualCameraSinkClient::~VirtualCameraSinkClient() {
    // Held, so that a frame still queued behind this does not open the node again.
    closeAndHold();
}

void VirtualCameraSinkClient::send(const PixelBufferRef& frame, double) {
    if (!frame) return;
    std::lock_guard guard(slotLock_);
    waiting_ = frame;
    // At most one step waits in the queue. Frames that arrive before it runs just replace the
    // slot, so a slow device cannot build up a backlog.
    if (stepQueued_) return;
    stepQueued_ = true;
    queue_.async([this] { step(); });
}

bool VirtualCameraSinkClient::isDevicePresent(VirtualCameraBackend& backend) {
    for (const std::string& name : backend.deviceNames()) {
        if (name == CameraExtension::deviceName ||
            name.find(CameraExtension::bundleIdentifier) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void VirtualCameraSinkClient::closeAndHold() {
    queue_.sync([this] {
        // Set on the queue, so steps that run later see it and drop their frames instead of
        // opening the node again.
        held_ = true;
        disconnect();
    });
}

void VirtualCameraSinkClient::resume() {
    queue_.async([this] {
        held_ = false;
        // Forgets the last attempt, so the next frame searches at once instead of waiting out the
        // retry interval.
        lastConnectAttempt_.reset();
    });
}

void VirtualCameraSinkClient::waitForQueue() {
    queue_.sync([] {});
}

void VirtualCameraSinkClient::step() {
    PixelBufferRef frame;
    {
        std::lock_guard guard(slotLock_);
        frame = std::move(waiting_);
        // Cleared under the same lock that takes the frame: a send after this point queues a new
        // step, so no frame is left in the slot without one.
        stepQueued_ = false;
    }
    if (!frame || held_) return;
    const double now = clock_.now();
    if (!device_) connectIfNeeded(now);
    if (!device_) return;
    // The limit is about 31.3 ms. With frames 16.7 ms apart, the next one is dropped and the one
    // after, at 33.3 ms, passes; the 2 ms of slack absorbs jitter.
    if (lastSentAt_ && now - *lastSentAt_ < kMinimumFrameSpacing) return;
    enqueue(*frame, now);
}

void VirtualCameraSinkClient::connectIfNeeded(double now) {
    if (lastConnectAttempt_ && now - *lastConnectAttempt_ < kConnectRetrySeconds) return;
    // Noted before the attempt, so a failed one also counts towards the 2 s limit.
    lastConnectAttempt_ = now;
    if (!connect()) {
        // connect may fail after device_ is set; a half-configured node must not be taken for a
        // ready one by the next step.
        device_.reset();
        return;
    }
    connected_ = true;
    qCInfo(lcOutputs, "connected to Quillmarrow sink stream (device %d, stream %d)", deviceIndex_,
           0);
}

// The order matters: V4L2 fixes the buffer size from the format, so the format comes before the
// buffers, and streaming starts last. A failure returns at once and leaves the clean-up to
// connectIfNeeded.
bool VirtualCameraSinkClient::connect() {
    const std::vector<VirtualCameraNode> nodes = backend_->listNodes(CameraExtension::deviceName);
    if (nodes.empty()) return false;
    const VirtualCameraNode& node = nodes.front();
    auto opened = backend_->open(node);
    if (!opened) {
        qCWarning(lcOutputs, "Cannot open %s: %d", node.path.c_str(), opened.error());
        return false;
    }
    device_ = std::move(*opened);
    deviceIndex_ = node.index;
    const VirtualCameraFormat format{CameraExtension::width, CameraExtension::height,
                                     CameraExtension::frameRate};
    if (int error = device_->setFormat(format)) {
        qCWarning(lcOutputs, "VIDIOC_S_FMT failed: %d", error);
        return false;
    }
    if (int error = device_->setFrameRate(CameraExtension::frameRate)) {
        qCWarning(lcOutputs, "VIDIOC_S_PARM failed: %d", error);
        return false;
    }
    if (int error = device_->requestBuffers(kBufferCount)) {
        qCWarning(lcOutputs, "VIDIOC_REQBUFS failed: %d", error);
        return false;
    }
    if (int error = device_->startStreaming()) {
        qCWarning(lcOutputs, "VIDIOC_STREAMON failed: %d", error);
        return false;
    }
    return true;
}

void VirtualCameraSinkClient::enqueue(const PixelBuffer& frame, double now) {
    auto buffer = device_->takeBuffer();
    if (!buffer) {
        if (buffer.error() == EAGAIN) return;  // every buffer is with the consumer
        qCWarning(lcOutputs, "VIDIOC_DQBUF failed: %d", buffer.error());
        // Other errors keep the node open, and the next frame tries again.
        if (isDeviceGoneError(buffer.error())) disconnect();
        return;
    }
    const VirtualCameraFormat format{CameraExtension::width, CameraExtension::height,
                                     CameraExtension::frameRate};
    // Checked before the conversion, which would otherwise write past the end of the buffer.
    if (buffer->size < format.frameBytes()) {
        qCWarning(lcOutputs, "The camera's buffers are too small for a frame");
        disconnect();
        return;
    }
    // A buffer that does not reach the consumer goes back, or the client would run out of them.
    if (auto converted = converter_.convert(frame, buffer->data, CameraExtension::width * 2);
        !converted) {
        qCWarning(lcOutputs, "Virtual camera: %s", converted.error().c_str());
        device_->returnBuffer(buffer->index);
        return;
    }
    if (int error = device_->submitBuffer(buffer->index, format.frameBytes())) {
        qCWarning(lcOutputs, "VIDIOC_QBUF failed: %d", error);
        // After disconnect there is no device to give the buffer back to; the buffer is returned
        // only while the node stays open.
        if (isDeviceGoneError(error)) {
            disconnect();
        } else {
            device_->returnBuffer(buffer->index);
        }
        return;
    }
    // Set only after a successful submit, so a dropped frame does not hold back the next one.
    lastSentAt_ = now;
}

// Leaves lastConnectAttempt_ alone, so a node that keeps failing is still retried at most every 2
// s. Clearing lastSentAt_ lets the first frame on a new node through.
void VirtualCameraSinkClient::disconnect() {
    device_.reset();
    connected_ = false;
    lastSentAt_.reset();
}

}  // namespace qm
