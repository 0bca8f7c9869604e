/*
 * Hands clips from the main thread to the render thread and mixes them there. play publishes a new
 * Clip or null; mixInto picks it up when next called, goes back to frame 0 and adds the samples at
 * a ramped volume.
 */
#include "audio/ClipPlayer.h"

#include <algorithm>

namespace qm {

void ClipPlayer::setAttached(bool attached) {
    attached_ = attached;
    if (!attached) stop();
}

void ClipPlayer::play(std::shared_ptr<const PcmBuffer> buffer) {
    published_.publish(buffer ? std::make_shared<const Clip>(Clip{std::move(buffer)}) : nullptr);
}

void ClipPlayer::mixInto(float* left, float* right, std::uint32_t frames) {
    auto published = published_.load();
    if (published != playing_) {
        playing_ = std::move(published);
        position_ = 0;
    }
    const float volume = volume_.load(std::memory_order_relaxed);
    const float startVolume = lastVolume_;
    // Stored before the early return, so a player without a clip still follows the volume and its
    // next clip starts without an old ramp.
    lastVolume_ = volume;
    if (!playing_ || frames == 0) return;
    const PcmBuffer& buffer = *playing_->buffer;
    const std::uint32_t length = buffer.frameLength();
    // With 1000 frames in the clip and position 900, a call for 512 mixes 100; at the end n is 0.
    const std::uint32_t n = std::min(frames, length - std::min(position_, length));
    const float* l = buffer.floatChannel(0);
    const float* r = buffer.format().channelCount > 1 ? buffer.floatChannel(1) : l;
    if (l == nullptr || r == nullptr) return;
    const float step = (volume - startVolume) / static_cast<float>(frames);
    for (std::uint32_t i = 0; i < n; ++i) {
        const float g = startVolume + step * static_cast<float>(i + 1);
        left[i] += l[position_ + i] * g;
        right[i] += r[position_ + i] * g;
    }
    position_ += n;
}

}  // namespace qm
