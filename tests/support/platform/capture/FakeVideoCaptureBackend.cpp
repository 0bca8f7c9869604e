/*
 * Simulates cameras whose whole condition lives in a shared state object, so a test can change a
 * camera while the code under test uses it. The backend finds a camera by its ID and hands out a
 * device that works on the same state. Frames pushed by the test wait in a queue until the
 * device's `nextFrame` takes them, and the condition variable wakes that call on a new frame or a
 * disconnect. Failures are set up as fields that the calls check, and counters record what was
 * called.
 */
#include "platform/capture/FakeVideoCaptureBackend.h"

#include <algorithm>

namespace qm {
namespace {

// Keeps no condition of its own: formats, streaming and frames belong to the shared state, so they
// outlast the device and can be checked after it is closed.
class FakeVideoCaptureDevice final : public VideoCaptureDevice {
  public:
    explicit FakeVideoCaptureDevice(std::shared_ptr<FakeCameraState> state)
        : state_(std::move(state)) {}
    // Closing a streaming device counts as a stop; one that was already stopped adds nothing to
    // `stopCount`.
    ~FakeVideoCaptureDevice() override { stopStreaming(); }

    std::vector<VideoFormat> formats() const override {
        std::lock_guard guard(state_->lock);
        return state_->formats;
    }
    std::optional<VideoFormat> activeFormat() const override {
        std::lock_guard guard(state_->lock);
        return state_->active;
    }
    tl::expected<void, VideoDeviceError> setActiveFormat(const VideoFormat& format) override {
        std::lock_guard guard(state_->lock);
        // Counted before the checks, so refused attempts show up too. A missing camera is reported
        // ahead of a busy one, and busy ahead of a refused format.
        ++state_->setFormatCount;
        if (!state_->connected) return tl::unexpected(VideoDeviceError::deviceGone);
        if (state_->streaming) return tl::unexpected(VideoDeviceError::busy);
        if (state_->refuseFormats) return tl::unexpected(VideoDeviceError::formatRefused);
        state_->active = format;
        return {};
    }
    tl::expected<void, VideoDeviceError> startStreaming() override {
        std::lock_guard guard(state_->lock);
        if (!state_->connected) return tl::unexpected(VideoDeviceError::deviceGone);
        // The exchange clears the error as it reads it, so one set error fails one start and the
        // next can succeed. A failed start leaves `startCount` and `streaming` as they were, and a
        // disconnected camera does not use the error up.
        if (auto error = std::exchange(state_->streamingError, std::nullopt)) {
            return tl::unexpected(*error);
        }
        ++state_->startCount;
        state_->streaming = true;
        state_->changed.notify_all();
        return {};
    }
    void stopStreaming() override {
        std::lock_guard guard(state_->lock);
        // Makes repeated stops harmless, so `stopCount` counts real changes from streaming to
        // stopped.
        if (!state_->streaming) return;
        ++state_->stopCount;
        state_->streaming = false;
        state_->changed.notify_all();
    }
    bool isStreaming() const override {
        std::lock_guard guard(state_->lock);
        return state_->streaming;
    }
    // Waits up to `timeout` for a frame. A disconnect is an error, while running out of time is a
    // success holding no frame, so callers must tell the two apart.
    tl::expected<std::optional<RawVideoFrame>, VideoDeviceError> nextFrame(
        std::chrono::milliseconds timeout) override {
        std::unique_lock guard(state_->lock);
        // The wait releases the lock, which lets `pushFrame` and `disconnect` get in. The
        // predicate covers spurious wakeups and frames queued before the call.
        state_->changed.wait_for(
            guard, timeout, [&] { return !state_->connected || !state_->pendingFrames.empty(); });
        // Checked before the queue, so a disconnect hides frames still pending; they stay queued
        // and can be delivered after `reconnect`.
        if (!state_->connected) return tl::unexpected(VideoDeviceError::deviceGone);
        if (state_->pendingFrames.empty() || !state_->active) {
            return std::optional<RawVideoFrame>{};
        }
        // The frame handed out below points into `deliveredFrame`, so its bytes last until the
        // next delivered frame replaces them.
        state_->deliveredFrame = std::move(state_->pendingFrames.front());
        state_->pendingFrames.pop_front();
        RawVideoFrame frame;
        frame.pixelFormat = VideoPixelFormat::yuyv;
        frame.width = state_->active->width;
        frame.height = state_->active->height;
        // YUYV takes two bytes per pixel, so a width of 640 gives lines of 1280 bytes.
        frame.bytesPerLine = std::size_t(frame.width) * 2;
        frame.data = state_->deliveredFrame.data();
        frame.size = state_->deliveredFrame.size();
        frame.timestamp = state_->nextTimestamp;
        // Timestamps follow the frames delivered, not real time: 1.0, then about 1.033, then
        // 1.067, as at 30 frames per second.
        state_->nextTimestamp += 1.0 / 30;
        return frame;
    }

  private:
    std::shared_ptr<FakeCameraState> state_;
};

}  // namespace

// Takes the lock itself, so the caller must not hold it. Push after the format is settled: the
// picture is sized now, but `nextFrame` reads width and height at delivery. With no active format
// the picture is empty.
void FakeCameraState::pushFrame(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    std::lock_guard guard(lock);
    const int width = active ? active->width : 0, height = active ? active->height : 0;
    std::vector<std::uint8_t> picture(std::size_t(width) * height * 2);
    // Four bytes hold two pixels that share one u and one v. A 2x2 picture is 8 bytes, filled in
    // two rounds.
    for (std::size_t i = 0; i + 3 < picture.size(); i += 4) {
        picture[i] = y;
        picture[i + 1] = u;
        picture[i + 2] = y;
        picture[i + 3] = v;
    }
    pendingFrames.push_back(std::move(picture));
    changed.notify_all();
}

void FakeCameraState::disconnect() {
    std::lock_guard guard(lock);
    connected = false;
    // Wakes a `nextFrame` that is waiting, so it reports the loss at once instead of at its
    // timeout.
    changed.notify_all();
}

// Restores just the connection; the active format, the queued frames and the streaming flag stay
// as they were.
void FakeCameraState::reconnect() {
    std::lock_guard guard(lock);
    connected = true;
    changed.notify_all();
}

std::shared_ptr<FakeCameraState> FakeVideoCaptureBackend::addCamera(
    std::string uniqueID, std::string name, std::vector<VideoFormat> formats) {
    auto camera = std::make_shared<FakeCameraState>();
    // Built before `uniqueID` is moved from below.
    const std::string path = "/dev/fake-" + uniqueID;
    camera->info = {std::move(uniqueID), std::move(name), path};
    camera->formats = std::move(formats);
    // The first format listed starts out active; a camera added with no formats has none.
    if (!camera->formats.empty()) camera->active = camera->formats.front();
    std::lock_guard guard(lock_);
    cameras_.push_back(camera);
    return camera;
}

std::vector<VideoDeviceInfo> FakeVideoCaptureBackend::listDevices() {
    std::lock_guard guard(lock_);
    std::vector<VideoDeviceInfo> devices;
    for (const auto& camera : cameras_) {
        // The camera's lock is taken inside the backend's. Code holding a camera's lock must not
        // call into the backend, or the two could deadlock.
        std::lock_guard cameraGuard(camera->lock);
        if (camera->connected) devices.push_back(camera->info);
    }
    return devices;
}

tl::expected<std::unique_ptr<VideoCaptureDevice>, VideoDeviceError> FakeVideoCaptureBackend::open(
    const std::string& uniqueID) {
    std::shared_ptr<FakeCameraState> camera;
    {
        std::lock_guard guard(lock_);
        const auto found = std::find_if(cameras_.begin(), cameras_.end(), [&](const auto& c) {
            return c->info.uniqueID == uniqueID;
        });
        if (found == cameras_.end()) return tl::unexpected(VideoDeviceError::deviceGone);
        camera = *found;
    }
    std::lock_guard cameraGuard(camera->lock);
    // Counts attempts on a known camera, including those that fail below; an unknown ID returns
    // earlier and is not counted.
    ++camera->openCount;
    if (!camera->connected) return tl::unexpected(VideoDeviceError::deviceGone);
    // Unlike `streamingError`, this is not cleared by use: opens keep failing until the test
    // resets it.
    if (camera->openError) return tl::unexpected(*camera->openError);
    return std::make_unique<FakeVideoCaptureDevice>(camera);
}

}  // namespace qm
