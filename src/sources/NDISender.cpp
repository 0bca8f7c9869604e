/*
 * Feeds video and audio to an NDI send instance through one serial queue. Video takes two steps:
 * sendVideo has the queue copy the picture while the caller waits, then queues sendQueuedVideo to
 * send that copy. Audio is copied on the caller's thread and sent later by sendQueuedAudio. Queued
 * jobs hold the sender weakly and check send_, which teardown clears on the same queue, so jobs
 * that come after it do nothing.
 */
#include "sources/NDISender.h"

#include <cstring>
#include <utility>

namespace qm {

std::shared_ptr<NDISender> NDISender::create(NDIManager& manager, std::string name) {
    ndi::NdiRuntime* runtime = manager.runtime();
    if (!runtime) return nullptr;
    ndi::SenderSettings settings;
    settings.name = std::move(name);
    const ndi::SenderInstance send = runtime->createSender(settings);
    if (!send) return nullptr;
    return std::shared_ptr<NDISender>(new NDISender(*runtime, send));
}

NDISender::~NDISender() { teardown(); }

void NDISender::sendVideo(const PixelBufferRef& frame, double time) {
    if (!frame) return;
    // Frames closer than 0.95/60 s, about 15.8 ms, are dropped. The 5% slack lets a 60 Hz clock
    // with slight jitter through at 16.7 ms, while of frames 8.3 ms apart every second one passes.
    // A negative lastVideoTime_ means that no frame was taken yet.
    if (lastVideoTime_ >= 0 && time - lastVideoTime_ < 0.95 * kMinVideoInterval) return;
    lastVideoTime_ = time;
    // A rendered frame is read only once the GPU has finished it.
    frame->waitUntilReady();
    // Copying on the queue keeps the buffer from changing while sendQueuedVideo uses it.
    queue_.sync([&] {
        if (!send_) return;
        if (videoBuffer_.size() != frame->byteCount()) {
            videoBuffer_.assign(frame->byteCount(), 0);
            ++videoBufferAllocations_;
        }
        std::memcpy(videoBuffer_.data(), frame->data(), frame->byteCount());
        videoWidth_ = frame->width();
        videoHeight_ = frame->height();
        videoStride_ = int(frame->bytesPerRow());
    });
    queue_.async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->sendQueuedVideo();
    });
}

void NDISender::sendQueuedVideo() {
    if (!send_ || videoBuffer_.empty()) return;
    ndi::VideoFrame video;
    video.width = videoWidth_;
    video.height = videoHeight_;
    video.fourCC = ndi::kFourCCBGRA;
    video.frameRateNumerator = 60000;
    video.frameRateDenominator = 1000;
    video.pictureAspectRatio = 0;
    video.frameFormat = ndi::kFrameFormatProgressive;
    video.timecode = 0;
    video.data = videoBuffer_.data();
    video.lineStride = videoStride_;
    runtime_.sendVideo(send_, video);
}

void NDISender::sendAudio(const PcmBuffer& block) {
    if (block.frameLength() == 0 || block.format().channelCount == 0 || !block.floatChannel(0)) {
        return;
    }
    auto kept = std::make_shared<PcmBuffer>(block);
    queue_.async([weak = weak_from_this(), kept = std::move(kept)] {
        if (auto self = weak.lock()) self->sendQueuedAudio(*kept);
    });
}

void NDISender::sendQueuedAudio(const PcmBuffer& block) {
    if (!send_) return;
    const std::size_t frames = block.frameLength();
    const int channels = block.format().channelCount;
    audioBuffer_.resize(frames * std::size_t(channels));
    // Channels lie one after another: with 2 channels of 480 frames, channel 1 starts at float 480
    // and the stride is 480 * 4 = 1920 bytes.
    for (int c = 0; c < channels; ++c) {
        std::memcpy(audioBuffer_.data() + std::size_t(c) * frames, block.floatChannel(c),
                    frames * sizeof(float));
    }
    ndi::AudioFrame audio;
    audio.sampleRate = int(block.format().sampleRate);
    audio.channelCount = channels;
    audio.sampleCount = int(frames);
    audio.channelStride = int(frames * sizeof(float));
    audio.fourCC = ndi::kFourCCPlanarFloat;
    audio.data = reinterpret_cast<std::uint8_t*>(audioBuffer_.data());
    runtime_.sendAudio(send_, audio);
}

void NDISender::teardown() {
    queue_.sync([this] {
        if (!send_) return;
        runtime_.destroySender(send_);
        send_ = nullptr;
        videoBuffer_ = {};
        audioBuffer_ = {};
    });
}

std::shared_ptr<NDISender> NDISenderHolder::sender() const {
    std::lock_guard guard(lock_);
    return sender_;
}

void NDISenderHolder::setSender(std::shared_ptr<NDISender> sender) {
    std::shared_ptr<NDISender> previous;
    {
        std::lock_guard guard(lock_);
        previous = std::exchange(sender_, std::move(sender));
    }
    // teardown waits for queued sends, so under the lock it would hold up callers of sender(). A
    // caller that still has the old sender may use it; it then sends nothing.
    if (previous) previous->teardown();
}

}  // namespace qm
