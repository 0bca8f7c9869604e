/*
 * Runs a camera as a chain of tasks on one serial queue. Starting opens the device and waits for
 * the result; after that each read publishes at most one picture and queues the next read, leaving
 * room for quality changes and closing in between. An error while streaming closes the device and
 * schedules a reopening by way of the main queue. The generation number ties reads and retries to
 * the opening they belong to, so stale ones return without touching the device.
 */
#include "sources/CameraSource.h"

#include "sources/CameraFormatChoice.h"
#include "sources/SourceLog.h"

namespace qm {
namespace {

constexpr auto kFrameWait = std::chrono::milliseconds(100);
constexpr double kReopenDelay = 3.0;

// Compares size and pixel format only; formats that differ in anything else count as equal and
// cause no restart.
bool sameFormat(const std::optional<VideoFormat>& a, const VideoFormat& b) {
    return a && a->width == b.width && a->height == b.height && a->pixelFormat == b.pixelFormat;
}

}  // namespace

std::string_view CameraSource::message(Error error) {
    switch (error) {
        case Error::accessNotAuthorized:
            return "Camera access not authorized.";
        case Error::cannotAddInput:
            return "Cannot add camera input.";
        case Error::cannotAddOutput:
            return "Cannot add camera output.";
    }
    return "Cannot add camera input.";
}

CameraSource::CameraSource(VideoDeviceInfo device, VideoCaptureBackend& backend,
                           MainQueue& mainQueue)
    : BaseSource("camera:" + device.uniqueID, device.localizedName, SourceKind::camera),
      device_(std::move(device)),
      backend_(backend),
      mainQueue_(mainQueue) {}

CameraSource::~CameraSource() {
    // Outdates the queued reads before waiting for the queue, so the read chain stops instead of
    // queueing itself further.
    ++generation_;
    queue_.sync([this] { closeDevice(); });
}

void CameraSource::setQuality(CaptureQuality quality) {
    // Stored before the task is queued, so a task that runs late applies the newest choice.
    quality_ = quality;
    queue_.async([this] { applyFormatChoice(); });
}

tl::expected<void, SourceError> CameraSource::start() {
    // The exchange lets one caller through; a start during another start reports success without
    // opening anything.
    if (isRunning() || starting_.exchange(true)) return {};
    tl::expected<void, SourceError> started;
    queue_.sync([&] { started = openAndStream(); });
    if (started) setRunning(true);
    starting_ = false;
    return started;
}

void CameraSource::stop() {
    if (!isRunning()) return;
    // Bumped before the close is queued, so a read that is already waiting returns at once. A read
    // in progress can hold the close back for its frame wait of up to 100 ms.
    ++generation_;
    setRunning(false);
    queue_.async([this] { closeDevice(); });
}

tl::expected<void, SourceError> CameraSource::openAndStream() {
    // Each opening gets its own number, retries included, which ends any read chain left from an
    // earlier one.
    const std::uint64_t generation = ++generation_;
    closeDevice();
    auto opened = backend_.open(device_.uniqueID);
    if (!opened) {
        if (opened.error() == VideoDeviceError::accessDenied) {
            return tl::unexpected(SourceError{std::string(message(Error::accessNotAuthorized))});
        }
        return tl::unexpected(SourceError{std::string(videoDeviceErrorText(opened.error()))});
    }
    openDevice_ = std::move(*opened);
    if (openDevice_->formats().empty()) {
        closeDevice();
        return tl::unexpected(SourceError{std::string(message(Error::cannotAddInput))});
    }
    // Done before streaming starts, so the format is set without a stop and restart.
    applyFormatChoice();
    if (auto streaming = openDevice_->startStreaming(); !streaming) {
        closeDevice();
        if (streaming.error() == VideoDeviceError::accessDenied) {
            return tl::unexpected(SourceError{std::string(message(Error::accessNotAuthorized))});
        }
        if (streaming.error() == VideoDeviceError::deviceGone ||
            streaming.error() == VideoDeviceError::busy) {
            return tl::unexpected(
                SourceError{std::string(videoDeviceErrorText(streaming.error()))});
        }
        return tl::unexpected(SourceError{std::string(message(Error::cannotAddOutput))});
    }
    reportedConversionFailure_ = false;
    // Queued rather than called, so that start, which is blocked on this task, returns without
    // waiting for a picture.
    queue_.async([this, generation] { readNextFrame(generation); });
    return {};
}

void CameraSource::applyFormatChoice() {
    if (!openDevice_) return;  // the choice is made again when the device opens
    const auto chosen = chooseCameraFormat(openDevice_->formats(), quality_);
    if (!chosen || sameFormat(openDevice_->activeFormat(), *chosen)) return;
    const bool wasStreaming = openDevice_->isStreaming();
    if (wasStreaming) openDevice_->stopStreaming();
    // A refused format is only logged; a device that was streaming is started again below with
    // whatever format it has.
    if (auto changed = openDevice_->setActiveFormat(*chosen); !changed) {
        logSourceWarning("CameraSource: device rejected format change — " +
                         std::string(videoDeviceErrorText(changed.error())));
    }
    if (wasStreaming) {
        if (auto restarted = openDevice_->startStreaming(); !restarted) {
            deviceLost(restarted.error());
        }
    }
}

void CameraSource::readNextFrame(std::uint64_t generation) {
    if (generation != generation_ || !openDevice_ || !openDevice_->isStreaming()) return;
    auto next = openDevice_->nextFrame(kFrameWait);
    if (!next) return deviceLost(next.error());
    // No picture within the wait is not an error: nothing is published and the next read is
    // queued.
    if (*next) {
        const RawVideoFrame& raw = **next;
        auto picture = pictures_.take(raw.width, raw.height);
        auto converted = converter_.convert(
            raw, {picture->data(), picture->bytesPerRow(), raw.width, raw.height});
        if (converted) {
            picture->setOpaque(true);  // camera formats carry no alpha
            publish(Frame{std::move(picture), raw.timestamp});
        } else if (!std::exchange(reportedConversionFailure_, true)) {
            logSourceWarning("CameraSource '" + id() + "' dropped a picture: " + converted.error());
        }
    }
    // Queued again instead of looped; a loop would keep format changes and closing from ever
    // getting their turn on the queue.
    queue_.async([this, generation] { readNextFrame(generation); });
}

void CameraSource::deviceLost(VideoDeviceError error) {
    logSourceWarning("CameraSource '" + id() + "' lost its camera: " +
                     std::string(videoDeviceErrorText(error)) + " — retrying");
    closeDevice();
    scheduleReopen(generation_);
}

void CameraSource::scheduleReopen(std::uint64_t generation) {
    mainQueue_.postAfter(kReopenDelay, lifetime_.guard([this, generation] {
        // Both checks are needed: if a stop bumps the number just before deviceLost reads it, the
        // numbers match here and only the running flag ends the retry.
        if (generation != generation_ || !isRunning()) return;
        queue_.async([this, generation] {
            // Checked again because a stop or start may have come between the main queue and this
            // task.
            if (generation != generation_) return;
            if (auto reopened = openAndStream(); !reopened) {
                // The failed opening has bumped the number, so the captured one is stale: a retry
                // made with 4 leaves 5, and the next must carry 5 to pass the checks.
                scheduleReopen(generation_);
            }
        });
    }));
}

void CameraSource::closeDevice() {
    if (!openDevice_) return;
    openDevice_->stopStreaming();
    openDevice_.reset();
}

}  // namespace qm
