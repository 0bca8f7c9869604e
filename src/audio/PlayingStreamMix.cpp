/*
 * Queues each delivery in its stream's ring, then lets one writer sum all rings into blocks. The
 * turn holder first brings waiting streams into step with the leading one, then emits until the
 * rings neither cover a block nor run too far ahead. A ring's two counters only grow: their
 * difference is its fill, and the modulo picks the slot. A stream's state and pending silence
 * belong to the turn, so `push` leaves them alone.
 */
#include "audio/PlayingStreamMix.h"

#include <algorithm>

namespace qm {

void PlayingStreamMix::Stream::push(const float* interleaved, std::size_t frames) {
    const std::size_t written = written_.load(std::memory_order_relaxed);
    // The acquire pairs with the release store in `takeInto`: a slot counts as free only after its
    // samples were copied out.
    const std::size_t room = capacityFrames - (written - read_.load(std::memory_order_acquire));
    frames = std::min(frames, room);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = (written + i) % capacityFrames;
        samples_[2 * at] = interleaved[2 * i];
        samples_[2 * at + 1] = interleaved[2 * i + 1];
    }
    // Published after the samples are in place, so a turn holder that sees the new count also sees
    // the frames.
    written_.store(written + frames, std::memory_order_release);
}

std::size_t PlayingStreamMix::Stream::queued() const {
    return silence_ + written_.load(std::memory_order_acquire) -
           read_.load(std::memory_order_relaxed);
}

std::size_t PlayingStreamMix::Stream::takeInto(float* left, float* right, std::size_t frames) {
    // Pending silence goes first and leaves the planes untouched. With 300 frames of it and a
    // 1024-frame block, the stream's own frames are added from index 300, at most 724 of them.
    const std::size_t silent = std::min(frames, silence_);
    silence_ -= silent;
    const std::size_t read = read_.load(std::memory_order_relaxed);
    const std::size_t own =
        std::min(frames - silent, written_.load(std::memory_order_acquire) - read);
    for (std::size_t i = 0; i < own; ++i) {
        const std::size_t at = (read + i) % capacityFrames;
        left[silent + i] += samples_[2 * at];
        right[silent + i] += samples_[2 * at + 1];
    }
    read_.store(read + own, std::memory_order_release);
    return silent + own;
}

void PlayingStreamMix::setStreams(Streams streams) {
    streams_.publish(std::make_shared<const Streams>(std::move(streams)));
}

void PlayingStreamMix::write(Stream& stream, const float* interleaved, std::size_t frames) {
    stream.push(interleaved, frames);
    // Sequentially consistent: a writer that finds the turn taken has counted its write before
    // the holder looks again, so no frames wait for the next delivery.
    writes_.fetch_add(1);
    while (!mixing_.exchange(true)) {
        // Read before mixing, so that a write counted meanwhile shows as a difference below and
        // sends this writer round again. If another writer has taken the turn by then, the
        // exchange ends the loop.
        const std::uint64_t seen = writes_.load();
        mix(*streams_.load());
        mixing_.store(false);
        if (writes_.load() == seen) return;
    }
}

std::size_t PlayingStreamMix::leadFill(const Streams& streams) {
    std::size_t lead = 0;
    for (const auto& stream : streams) {
        if (stream->state_ == Stream::State::delivering) lead = std::max(lead, stream->queued());
    }
    return lead;
}

void PlayingStreamMix::mix(const Streams& streams) {
    for (const auto& stream : streams) {
        if (stream->state_ == Stream::State::delivering) continue;
        const std::size_t own = stream->queued() - stream->silence_;
        if (own == 0) continue;
        // Its newest frame is now: line it up with the newest frame of the others.
        const std::size_t lead = leadFill(streams);
        // With a lead of 1500 and 480 frames of its own, the stream gets 1020 frames of silence,
        // so both end at the same moment. Streams lined up earlier in this loop already count
        // towards the lead.
        stream->silence_ = lead > own ? std::min(lead - own, capacityFrames) : 0;
        stream->state_ = Stream::State::delivering;
    }
    while (emitBlock(streams)) {
    }
}

bool PlayingStreamMix::emitBlock(const Streams& streams) {
    std::size_t least = capacityFrames;
    const std::size_t lead = leadFill(streams);
    for (const auto& stream : streams) {
        if (stream->state_ != Stream::State::silent) least = std::min(least, stream->queued());
    }
    // Without a delivering stream `least` can stay at its starting value and look like coverage;
    // the test of `lead` prevents endless empty blocks. A joining stream with an empty ring holds
    // `least` at 0, so the others wait for it until the lag limit is reached.
    const bool covered = lead > 0 && least >= blockFrames;
    if (!covered && lead < blockFrames + lagFrames) return false;
    float* left = block_.floatChannel(0);
    float* right = block_.floatChannel(1);
    std::fill_n(left, blockFrames, 0.0f);
    std::fill_n(right, blockFrames, 0.0f);
    for (const auto& stream : streams) {
        if (stream->state_ == Stream::State::silent) continue;
        // What the stream had is already in the block and the rest stays silent. From here on it
        // no longer holds blocks back.
        if (stream->takeInto(left, right, blockFrames) < blockFrames) {
            stream->state_ = Stream::State::silent;
        }
    }
    block_.setFrameLength(blockFrames);
    emit_(block_);
    return true;
}

}  // namespace qm
