/*
 * Carries a channel's audio from its producer to the recording tap, the meter and the feeds of the
 * program and monitor mixes. Captured bytes and pushed blocks in another format pass through
 * convertAndProcess, while blocks already in the common format are copied; both reach process in
 * pieces that fit the routes' block. The main thread owns the feeds, the block and the tap, and
 * the producer sees a change to them once publishRoutes has replaced the snapshot. Gains are set
 * on the feeds or players and don't alter the samples here. Clip channels bypass this path and
 * play whole buffers on attached players.
 */
#include "audio/AudioTrackProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "audio/AudioLog.h"
#include "audio/PcmFunctions.h"

namespace qm {

namespace {
// The rate is cut to whole hertz, so two formats that differ by a fraction of a hertz read the
// same.
std::string describe(const AudioFormat& format) {
    const char* type = format.sampleType == SampleType::float32 ? "float" : "integer";
    return std::to_string(static_cast<long long>(format.sampleRate)) + " Hz · " +
           std::to_string(format.channelCount) + " ch · " +
           std::to_string(format.bytesPerSample() * 8) + "-bit " + type +
           (format.interleaved ? " interleaved" : " planar");
}
}  // namespace

AudioTrackProcessor::AudioTrackProcessor(std::string id, std::string name, const HostClock& clock,
                                         bool clipChannel)
    : id_(std::move(id)),
      clipChannel_(clipChannel),
      name_(std::move(name)),
      clock_(clock),
      block_(std::make_shared<PcmBuffer>(AudioFormat::common(), blockCapacityFor(0))) {
    const AudioFormat common = AudioFormat::common();
    filterChain_.prepare(common.sampleRate, common.channelCount);
    // The producer dereferences the snapshot without a null check, so a first one has to exist
    // before any block arrives.
    publishRoutes();
}

// A burst of 0 gives the minimum of 4096 frames, and 8000 gives 9024. The upper bound wins for
// long bursts, whose blocks then go through in several pieces.
std::uint32_t AudioTrackProcessor::blockCapacityFor(std::int64_t burstFrames) {
    // Room for a burst and the resampler's history, within what the filters take at once.
    constexpr std::int64_t least = 4096;
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(burstFrames + 1024, least, AudioDSP::maxBlockFrames));
}

void AudioTrackProcessor::ingestCaptured(const AudioFormat& format, const void* bytes,
                                         std::size_t byteCount, double presentationTime) {
    const std::size_t sampleBytes = static_cast<std::size_t>(format.bytesPerSample());
    // Counting at least one channel keeps a channel count of 0 from making the divisor below zero;
    // such a format is turned away after the diagnosis.
    const std::size_t frameBytes = sampleBytes * std::max(format.channelCount, 1);
    // Integer division drops an incomplete frame at the end.
    const std::size_t frames = byteCount / frameBytes;
    // Comes before the checks, so a format that is then refused still appears in the log.
    diagnose(format, static_cast<std::uint32_t>(frames), presentationTime);
    if (bytes == nullptr || frames == 0 || frames > UINT32_MAX || format.channelCount <= 0 ||
        format.channelCount > PcmConverter::maxChannels) {
        return;
    }
    // The converter reads the capture's bytes where they are: planar formats hold one run of
    // frames per channel.
    std::array<const std::uint8_t*, PcmConverter::maxChannels> planes{};
    const int planeCount = format.interleaved ? 1 : format.channelCount;
    for (int plane = 0; plane < planeCount; ++plane) {
        // Planes lie one after another: with 480 frames of 4-byte samples, the second channel
        // starts at byte 1920.
        planes[static_cast<std::size_t>(plane)] =
            static_cast<const std::uint8_t*>(bytes) + plane * frames * sampleBytes;
    }
    convertAndProcess(format, planes.data(), static_cast<std::uint32_t>(frames));
}

void AudioTrackProcessor::ingestPCMBuffer(const PcmBuffer& block) {
    if (!(block.format() == AudioFormat::common())) {
        std::array<const std::uint8_t*, PcmConverter::maxChannels> planes{};
        const int planeCount = std::min(block.planeCount(), PcmConverter::maxChannels);
        for (int plane = 0; plane < planeCount; ++plane)
            planes[static_cast<std::size_t>(plane)] = block.plane(plane);
        convertAndProcess(block.format(), planes.data(), block.frameLength());
        return;
    }
    // Filters work in place: the block is copied into the channel's own, piece by piece.
    const std::shared_ptr<const Routes> routes = routes_.load();
    // The snapshot is held for the whole input, so this block and its feeds stay alive even if the
    // main thread publishes others meanwhile.
    PcmBuffer& own = *routes->block;
    const std::uint32_t frames = block.frameLength();
    for (std::uint32_t done = 0; done < frames;) {
        // With a capacity of 4096, a block of 10000 frames goes through as 4096, 4096 and 1808.
        const std::uint32_t n = std::min(frames - done, own.frameCapacity());
        for (int channel = 0; channel < own.format().channelCount; ++channel) {
            std::copy_n(block.floatChannel(channel) + done, n, own.floatChannel(channel));
        }
        own.setFrameLength(n);
        process(own, *routes);
        done += n;
    }
}

void AudioTrackProcessor::convertAndProcess(const AudioFormat& format,
                                            const std::uint8_t* const* planes,
                                            std::uint32_t frames) {
    // The converter is kept while the format stays the same, so its state carries over from block
    // to block. The format is remembered even when no converter could be made, so an unsupported
    // one is not tried again with each block.
    if (!lastInputFormat_ || !(*lastInputFormat_ == format)) {
        converter_ = PcmConverter::make(format, AudioFormat::common());
        lastInputFormat_ = format;
    }
    if (!converter_) return;
    const std::shared_ptr<const Routes> routes = routes_.load();
    PcmBuffer& converted = *routes->block;
    // The most input whose converted output is sure to fit the block. Zero has to leave here, or
    // the loop below would never advance.
    const std::uint32_t piece = converter_->inputFramesFitting(converted.frameCapacity());
    if (piece == 0) return;
    // Bytes from one frame to the next within a plane: 4 for interleaved 16-bit stereo (2 × 2),
    // and also 4 for planar float, where each channel has its own plane.
    const std::size_t stride =
        static_cast<std::size_t>(format.bytesPerSample()) *
        static_cast<std::size_t>(format.interleaved ? format.channelCount : 1);
    const int planeCount = format.interleaved ? 1 : format.channelCount;
    std::array<const std::uint8_t*, PcmConverter::maxChannels> at{};
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(frames - done, piece);
        for (int plane = 0; plane < planeCount; ++plane) {
            const auto index = static_cast<std::size_t>(plane);
            at[index] = planes[index] + done * stride;
        }
        // A failed conversion drops the rest of this input; pieces already processed have been
        // delivered.
        if (!converter_->convertInto(at.data(), n, converted)) return;
        // A piece may yield no output frames yet. Its input still counts as consumed.
        if (converted.frameLength() > 0) process(converted, *routes);
        done += n;
    }
}

void AudioTrackProcessor::diagnose(const AudioFormat& format, std::uint32_t frames,
                                   double presentationTime) {
    // Formats are compared first, so the text is built just when the format changes. It is logged
    // only if it reads differently from the last one.
    if (!diagInputFormat_ || !(*diagInputFormat_ == format)) {
        diagInputFormat_ = format;
        const std::string description = describe(format);
        if (description != diagFormat_) {
            audioLog("[" + id_ + "] capture format: " + description);
            diagFormat_ = description;
            // A new format starts a new timeline: -1 skips the gap check for this block.
            diagPTSEnd_ = -1;
        }
    }
    // Compares this block's start with the end expected from the one before. If 480 frames at
    // 48000 Hz start at 10.000 s, they end at 10.010 s; a next block at 10.015 s is logged as
    // +5.00 ms. A negative value means an overlap, and up to 1 ms either way is tolerated.
    if (diagPTSEnd_ >= 0 && format.sampleRate > 0) {
        const double gapMs = (presentationTime - diagPTSEnd_) * 1000;
        if (std::fabs(gapMs) > 1.0) {
            ++diagGaps_;
            char text[64];
            std::snprintf(text, sizeof text, "%+.2f", gapMs);
            audioLog("[" + id_ + "] capture timeline jump " + text + " ms (#" +
                     std::to_string(diagGaps_) + ")");
        }
    }
    if (format.sampleRate > 0) diagPTSEnd_ = presentationTime + frames / format.sampleRate;
}

// For callers that hold no snapshot: it loads one and uses it for the whole block.
void AudioTrackProcessor::process(PcmBuffer& block) {
    const std::shared_ptr<const Routes> routes = routes_.load();
    process(block, *routes);
}

// Filters run first and in place, so tap, meter and feeds all receive the filtered samples. The
// tap gets them before any gain, so fader, air and cue don't affect a recorded track.
void AudioTrackProcessor::process(PcmBuffer& block, const Routes& routes) {
    filterChain_.process(block);
    if (routes.recordTap) routes.recordTap(block, clock_.now());
    // Relaxed order is enough: the level stands alone, and no other data is read on the strength
    // of it.
    meterLevel_.store(pcmBufferLevel(block), std::memory_order_relaxed);
    routes.programFeed->ring().write(block);
    for (const auto& feed : routes.monitorFeeds) feed->ring().write(block);
}

// Must follow every change to block_, programFeed_, monitorFeeds_ or recordTap_, or the producer
// goes on with the old ones. The monitor feeds are copied into a vector, so the producer never
// reads the map that the main thread edits.
void AudioTrackProcessor::publishRoutes() {
    auto routes = std::make_shared<Routes>();
    routes->block = block_;
    routes->programFeed = programFeed_;
    routes->monitorFeeds = monitorFeeds();
    routes->recordTap = recordTap_;
    routes_.publish(std::move(routes));
}

// Once any channel is cued, the monitor mix carries just the cued ones and the monitor switches
// stop counting. With level 0.8, air on, monitor on and cue off, the program gain is 0.8, and the
// monitor gain is 0.8 without a cue anywhere but 0 with one. Run it again after changing level or
// a switch.
void AudioTrackProcessor::applyGains(bool anyCued) {
    const float programGain = air ? level : 0.0f;
    const float monitorGain = (anyCued ? cue : monitor) ? level : 0.0f;
    if (clipChannel_) {
        programPlayer_->setVolume(programGain);
        for (const auto& [bus, player] : monitorPlayers_) player->setVolume(monitorGain);
        return;
    }
    programFeed_->setGain(programGain);
    for (const auto& [bus, feed] : monitorFeeds_) feed->setGain(monitorGain);
}

// Returns the bus's feed, creating it for the current burst size on first use. A new feed is
// published at once, so the producer starts filling it; its gain is left to the next applyGains.
std::shared_ptr<AudioLiveFeed> AudioTrackProcessor::monitorFeed(const std::string& busId) {
    auto& feed = monitorFeeds_[busId];
    if (feed) return feed;
    feed = std::make_shared<AudioLiveFeed>(burstFrames_);
    auto made = feed;
    publishRoutes();
    return made;
}

void AudioTrackProcessor::removeMonitorFeed(const std::string& busId) {
    if (monitorFeeds_.erase(busId) > 0) publishRoutes();
}

std::vector<std::shared_ptr<AudioLiveFeed>> AudioTrackProcessor::monitorFeeds() const {
    std::vector<std::shared_ptr<AudioLiveFeed>> feeds;
    for (const auto& [bus, feed] : monitorFeeds_) feeds.push_back(feed);
    return feeds;
}

void AudioTrackProcessor::sizeFeedsForBursts(std::int64_t frames) {
    // Must be worked out before burstFrames_ takes the new value, or it would compare the value
    // with itself.
    const bool sameSizes =
        AudioLiveFeed::ringSizesFor(frames) == AudioLiveFeed::ringSizesFor(burstFrames_);
    // Stored even when nothing needs replacing, because monitorFeed sizes later feeds by it.
    burstFrames_ = frames;
    const std::uint32_t capacity = blockCapacityFor(frames);
    const bool sameBlock = block_->frameCapacity() == capacity;
    if (sameSizes && sameBlock) return;
    // Replaced, not resized: the producer may still be writing into the old block through its
    // snapshot.
    if (!sameBlock) block_ = std::make_shared<PcmBuffer>(AudioFormat::common(), capacity);
    if (!sameSizes) {
        // The replacement takes over the gain but not the audio queued in the old feed.
        const auto resized = [frames](const std::shared_ptr<AudioLiveFeed>& feed) {
            auto replacement = std::make_shared<AudioLiveFeed>(frames);
            replacement->setGain(feed->gain());
            return replacement;
        };
        programFeed_ = resized(programFeed_);
        for (auto& [bus, feed] : monitorFeeds_) feed = resized(feed);
    }
    publishRoutes();
}

// A producer in the middle of an input keeps its snapshot, so the former tap can still be called
// until that input is done.
void AudioTrackProcessor::setRecordTap(RecordTap tap) {
    recordTap_ = std::move(tap);
    publishRoutes();
}

std::shared_ptr<ClipPlayer> AudioTrackProcessor::monitorPlayer(const std::string& busId) {
    auto& player = monitorPlayers_[busId];
    if (!player) player = std::make_shared<ClipPlayer>();
    return player;
}

void AudioTrackProcessor::removeMonitorPlayer(const std::string& busId) {
    monitorPlayers_.erase(busId);
}

// Attached players as of this call. The shared handles keep them alive while the caller works
// through the list.
std::vector<std::shared_ptr<ClipPlayer>> AudioTrackProcessor::attachedPlayers() {
    std::vector<std::shared_ptr<ClipPlayer>> players;
    if (programPlayer_->isAttached()) players.push_back(programPlayer_);
    for (const auto& [bus, player] : monitorPlayers_) {
        if (player->isAttached()) players.push_back(player);
    }
    return players;
}

void AudioTrackProcessor::playBuffer(std::shared_ptr<const PcmBuffer> buffer) {
    const auto players = attachedPlayers();
    // Stopped before the conversion, so a buffer that can't be converted still silences the
    // previous sound.
    for (const auto& player : players) player->stop();
    if (!(buffer->format() == AudioFormat::common())) {
        auto converted = PcmConverter::convertWhole(*buffer, AudioFormat::common());
        if (!converted) return;
        // Converted once, and the result is shared by all the players.
        buffer = std::make_shared<const PcmBuffer>(std::move(*converted));
    }
    for (const auto& player : players) player->play(buffer);
}

void AudioTrackProcessor::stopPlayback() {
    for (const auto& player : attachedPlayers()) player->stop();
}

}  // namespace qm
