/*
 * Pulls video and audio from one NDI source on its own thread, copies them into the program's
 * buffers and passes these to the callbacks. stop only clears running_; the loop releases the
 * instance itself as it ends, so that capture does not lose it midway. start can therefore revive
 * a loop that is still winding down, or connect afresh after it. start and stopAndWait handle
 * thread_ without the lock, so they belong on one controlling thread.
 */
#include "sources/NDIReceiver.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

#include "base/ThreadName.h"
#include "sources/SourceLog.h"

namespace qm {

ndi::ReceiverSettings NDIReceiver::settingsFor(const std::string& sourceName) {
    ndi::ReceiverSettings settings;
    settings.sourceName = sourceName;
    return settings;
}

std::unique_ptr<NDIReceiver> NDIReceiver::create(NDIManager& manager, std::string sourceName) {
    ndi::NdiRuntime* runtime = manager.runtime();
    if (!runtime) return nullptr;
    const ndi::ReceiverInstance recv = runtime->createReceiver(settingsFor(sourceName));
    if (!recv) return nullptr;
    return std::unique_ptr<NDIReceiver>(new NDIReceiver(*runtime, std::move(sourceName), recv));
}

NDIReceiver::~NDIReceiver() {
    stopAndWait();
    std::lock_guard guard(cleanupLock_);
    cleanupLocked();
}

void NDIReceiver::start() {
    std::thread ended;
    {
        std::lock_guard guard(cleanupLock_);
        if (running_) return;
        if (loopAlive_) {
            running_ = true;  // the loop has not seen the stop yet and goes on
            return;
        }
        if (cleanedUp_) {
            // The last loop released its instance: connect to the same source again.
            recv_ = runtime_.createReceiver(settingsFor(sourceName_));
            if (!recv_) {
                logSourceWarning("Couldn't connect to NDI source “" + sourceName_ + "” again.");
                return;
            }
            cleanedUp_ = false;
        }
        running_ = true;
        loopAlive_ = true;
    }
    ended = std::move(thread_);
    thread_ = std::thread([this, ended = std::move(ended)]() mutable {
        pthread_setname_np(pthread_self(), threadNameFor("Quillmarrow.NDIRecv").c_str());
        // The previous loop has released its instance and is returning: join it here, off the
        // controlling thread.
        if (ended.joinable()) ended.join();
        receiveLoop();
    });
}

void NDIReceiver::stop() {
    std::lock_guard guard(cleanupLock_);
    running_ = false;
}

// Joins the loop, so it must not be called from onVideo_ or onAudio_, which run on that thread.
void NDIReceiver::stopAndWait() {
    stop();
    if (thread_.joinable()) thread_.join();
}

void NDIReceiver::receiveLoop() {
    do {
        while (running_) {
            ndi::VideoFrame video;
            ndi::AudioFrame audio;
            // The timeout bounds how long a quiet source can delay the reaction to stop.
            const auto result = runtime_.capture(recv_, video, audio, kCaptureTimeoutMs);
            if (result == ndi::CaptureResult::video) {
                // The callback gets a copy, so the runtime's frame can be freed right after it,
                // and is freed even when it could not be converted.
                if (auto picture = convertVideo(video); picture && onVideo_) onVideo_(picture);
                runtime_.freeVideo(recv_, video);
            } else if (result == ndi::CaptureResult::audio) {
                if (auto block = convertAudio(audio); block && onAudio_) onAudio_(block);
                runtime_.freeAudio(recv_, audio);
            }
        }
    } while (!endLoop());
}

// Tests running_ and clears loopAlive_ under one lock: a start that comes first keeps the loop
// going, and one that comes later finds the instance released and makes a new one.
bool NDIReceiver::endLoop() {
    std::lock_guard guard(cleanupLock_);
    if (running_) return false;
    loopAlive_ = false;
    cleanupLocked();
    return true;
}

// Needs cleanupLock_. Both the loop and the destructor call it, so a second call does nothing; the
// destructor's call serves a receiver that was never started.
void NDIReceiver::cleanupLocked() {
    if (cleanedUp_) return;
    cleanedUp_ = true;
    runtime_.destroyReceiver(recv_);
    recv_ = nullptr;
}

PixelBufferRef NDIReceiver::convertVideo(const ndi::VideoFrame& frame) {
    if (frame.width < 1 || frame.height < 1 || !frame.data || frame.lineStride < 1) return {};
    if (!pool_ || frame.width != poolW_ || frame.height != poolH_) {
        pool_ = std::make_unique<PixelBufferRecycler>(kPoolBuffers);
        poolW_ = frame.width;
        poolH_ = frame.height;
        ++poolsMade_;
    }
    auto picture = pool_->take(frame.width, frame.height);
    // The strides can differ: with 7680 bytes per row sent and 8192 in the buffer, 7680 are
    // copied, and each side steps by its own stride.
    const std::size_t rowBytes = std::min(picture->bytesPerRow(), std::size_t(frame.lineStride));
    // BGRX carries no alpha: its fourth byte is set, whatever the sender left there.
    const bool opaque = frame.fourCC == ndi::kFourCCBGRX;
    const std::size_t pixels = std::min(rowBytes / 4, std::size_t(frame.width));
    for (int y = 0; y < frame.height; ++y) {
        std::uint8_t* row = picture->row(y);
        std::memcpy(row, frame.data + std::size_t(y) * std::size_t(frame.lineStride), rowBytes);
        if (opaque) {
            for (std::size_t x = 0; x < pixels; ++x) row[4 * x + 3] = 0xff;
        }
    }
    picture->setOpaque(opaque);
    return picture;
}

PcmBufferRef NDIReceiver::convertAudio(const ndi::AudioFrame& frame) const {
    // The stride must hold a whole channel, or the last channel would be read past its end.
    if (frame.fourCC != ndi::kFourCCPlanarFloat || frame.sampleRate < 1 || frame.channelCount < 1 ||
        frame.sampleCount < 1 || !frame.data ||
        std::size_t(frame.channelStride) < std::size_t(frame.sampleCount) * sizeof(float)) {
        return {};
    }
    AudioFormat format{double(frame.sampleRate), frame.channelCount, SampleType::float32, false};
    auto block = std::make_shared<PcmBuffer>(format, std::uint32_t(frame.sampleCount));
    block->setFrameLength(std::uint32_t(frame.sampleCount));
    // Channels lie one after another, channelStride bytes apart: 1024 samples need a stride of at
    // least 4096.
    for (int c = 0; c < frame.channelCount; ++c) {
        std::memcpy(block->floatChannel(c),
                    frame.data + std::size_t(c) * std::size_t(frame.channelStride),
                    std::size_t(frame.sampleCount) * sizeof(float));
    }
    return block;
}

}  // namespace qm
