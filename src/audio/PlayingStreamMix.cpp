#include "audio/PlayingStreamMix.h"

#include <algorithm>

namespace qm {

void PlayingStreamMix::Queue::push(const float* interleaved, std::size_t frames) {
    if (frames > capacityFrames) {
        interleaved += 2 * (frames - capacityFrames);
        frames = capacityFrames;
    }
    if (fill + frames > capacityFrames) {  // the oldest frames make room
        const std::size_t dropped = fill + frames - capacityFrames;
        head = (head + dropped) % capacityFrames;
        fill -= dropped;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = (head + fill + i) % capacityFrames;
        samples[2 * at] = interleaved[2 * i];
        samples[2 * at + 1] = interleaved[2 * i + 1];
    }
    fill += frames;
}

void PlayingStreamMix::Queue::pushSilence(std::size_t frames) {
    frames = std::min(frames, capacityFrames - fill);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = (head + fill + i) % capacityFrames;
        samples[2 * at] = 0.0f;
        samples[2 * at + 1] = 0.0f;
    }
    fill += frames;
}

std::size_t PlayingStreamMix::Queue::takeInto(float* left, float* right, std::size_t frames) {
    const std::size_t taken = std::min(frames, fill);
    for (std::size_t i = 0; i < taken; ++i) {
        const std::size_t at = (head + i) % capacityFrames;
        left[i] += samples[2 * at];
        right[i] += samples[2 * at + 1];
    }
    head = (head + taken) % capacityFrames;
    fill -= taken;
    return taken;
}

void PlayingStreamMix::addStream(std::uint32_t key) { streams_.try_emplace(key); }

void PlayingStreamMix::removeStream(std::uint32_t key) { streams_.erase(key); }

std::size_t PlayingStreamMix::leadFill() const {
    std::size_t lead = 0;
    for (const auto& [key, queue] : streams_) {
        if (queue.state == Queue::State::delivering) lead = std::max(lead, queue.fill);
    }
    return lead;
}

void PlayingStreamMix::write(std::uint32_t key, const float* interleaved, std::size_t frames,
                             const Emit& emit) {
    auto found = streams_.find(key);
    if (found == streams_.end()) return;
    Queue& queue = found->second;
    if (queue.state != Queue::State::delivering) {
        // Its newest frame is now: line it up with the newest frame of the others.
        const std::size_t lead = leadFill();
        queue.fill = 0;
        if (lead > frames) queue.pushSilence(lead - frames);
        queue.state = Queue::State::delivering;
    }
    queue.push(interleaved, frames);
    while (emitBlock(emit)) {
    }
}

bool PlayingStreamMix::emitBlock(const Emit& emit) {
    std::size_t least = capacityFrames;
    const std::size_t lead = leadFill();
    for (const auto& [key, queue] : streams_) {
        if (queue.state != Queue::State::silent) least = std::min(least, queue.fill);
    }
    const bool covered = lead > 0 && least >= blockFrames;
    if (!covered && lead < blockFrames + lagFrames) return false;
    float* left = block_.floatChannel(0);
    float* right = block_.floatChannel(1);
    std::fill_n(left, blockFrames, 0.0f);
    std::fill_n(right, blockFrames, 0.0f);
    for (auto& [key, queue] : streams_) {
        if (queue.state == Queue::State::silent) continue;
        if (queue.takeInto(left, right, blockFrames) < blockFrames) {
            queue.state = Queue::State::silent;
        }
    }
    block_.setFrameLength(blockFrames);
    emit(block_);
    return true;
}

}  // namespace qm
