#include "audio/AudioTrackProcessor.h"

#include <cmath>
#include <cstdio>

#include "audio/AudioLog.h"
#include "audio/PcmFunctions.h"

namespace qm {

namespace {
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
    : id_(std::move(id)), clipChannel_(clipChannel), name_(std::move(name)), clock_(clock) {
    const AudioFormat common = AudioFormat::common();
    filterChain_.prepare(common.sampleRate, common.channelCount);
}

void AudioTrackProcessor::ingestCaptured(const AudioFormat& format, const void* bytes,
                                         std::size_t byteCount, double presentationTime) {
    const std::size_t frameBytes =
        static_cast<std::size_t>(format.bytesPerSample()) * std::max(format.channelCount, 1);
    diagnose(format, static_cast<std::uint32_t>(byteCount / frameBytes), presentationTime);
    auto block = pcmBufferFromBytes(format, bytes, byteCount);
    if (block) convertAndProcess(*block);
}

void AudioTrackProcessor::ingestPCMBuffer(const PcmBuffer& block) {
    if (block.format() == AudioFormat::common()) {
        PcmBuffer copy = block;
        process(copy);
        return;
    }
    convertAndProcess(block);
}

void AudioTrackProcessor::convertAndProcess(const PcmBuffer& block) {
    if (!lastInputFormat_ || !(*lastInputFormat_ == block.format())) {
        converter_ = PcmConverter::make(block.format(), AudioFormat::common());
        lastInputFormat_ = block.format();
    }
    if (!converter_) return;
    auto converted = convertPCMBuffer(block, *converter_);
    if (converted && converted->frameLength() > 0) process(*converted);
}

void AudioTrackProcessor::diagnose(const AudioFormat& format, std::uint32_t frames,
                                   double presentationTime) {
    const std::string description = describe(format);
    if (description != diagFormat_) {
        audioLog("[" + id_ + "] capture format: " + description);
        diagFormat_ = description;
        diagPTSEnd_ = -1;
    }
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

void AudioTrackProcessor::process(PcmBuffer& block) {
    filterChain_.process(block);
    RecordTap tap;
    {
        std::lock_guard guard(tapLock_);
        tap = recordTap_;
    }
    if (tap) tap(block, clock_.now());
    meterLevel_.store(pcmBufferLevel(block), std::memory_order_relaxed);
    programFeed_->ring().write(block);
    std::map<std::string, std::shared_ptr<AudioLiveFeed>> monitors;
    {
        std::lock_guard guard(feedsLock_);
        monitors = monitorFeeds_;
    }
    for (const auto& [bus, feed] : monitors) feed->ring().write(block);
}

void AudioTrackProcessor::applyGains(bool anyCued) {
    const float programGain = air ? level : 0.0f;
    const float monitorGain = (anyCued ? cue : monitor) ? level : 0.0f;
    if (clipChannel_) {
        programPlayer_->setVolume(programGain);
        std::lock_guard guard(feedsLock_);
        for (const auto& [bus, player] : monitorPlayers_) player->setVolume(monitorGain);
        return;
    }
    programFeed_->setGain(programGain);
    std::map<std::string, std::shared_ptr<AudioLiveFeed>> monitors;
    {
        std::lock_guard guard(feedsLock_);
        monitors = monitorFeeds_;
    }
    for (const auto& [bus, feed] : monitors) feed->setGain(monitorGain);
}

std::shared_ptr<AudioLiveFeed> AudioTrackProcessor::monitorFeed(const std::string& busId) {
    std::lock_guard guard(feedsLock_);
    auto& feed = monitorFeeds_[busId];
    if (!feed) feed = std::make_shared<AudioLiveFeed>(burstFrames_);
    return feed;
}

void AudioTrackProcessor::removeMonitorFeed(const std::string& busId) {
    std::lock_guard guard(feedsLock_);
    monitorFeeds_.erase(busId);
}

std::size_t AudioTrackProcessor::monitorFeedCount() {
    std::lock_guard guard(feedsLock_);
    return monitorFeeds_.size();
}

std::vector<std::shared_ptr<AudioLiveFeed>> AudioTrackProcessor::monitorFeeds() {
    std::lock_guard guard(feedsLock_);
    std::vector<std::shared_ptr<AudioLiveFeed>> feeds;
    for (const auto& [bus, feed] : monitorFeeds_) feeds.push_back(feed);
    return feeds;
}

void AudioTrackProcessor::sizeFeedsForBursts(std::int64_t frames) {
    const bool sameSizes =
        AudioLiveFeed::ringSizesFor(frames) == AudioLiveFeed::ringSizesFor(burstFrames_);
    burstFrames_ = frames;
    if (sameSizes) return;
    const auto resized = [frames](const std::shared_ptr<AudioLiveFeed>& feed) {
        auto replacement = std::make_shared<AudioLiveFeed>(frames);
        replacement->setGain(feed->gain());
        return replacement;
    };
    programFeed_ = resized(programFeed_);
    std::lock_guard guard(feedsLock_);
    for (auto& [bus, feed] : monitorFeeds_) feed = resized(feed);
}

void AudioTrackProcessor::setRecordTap(RecordTap tap) {
    std::lock_guard guard(tapLock_);
    recordTap_ = std::move(tap);
}

std::shared_ptr<ClipPlayer> AudioTrackProcessor::monitorPlayer(const std::string& busId) {
    std::lock_guard guard(feedsLock_);
    auto& player = monitorPlayers_[busId];
    if (!player) player = std::make_shared<ClipPlayer>();
    return player;
}

void AudioTrackProcessor::removeMonitorPlayer(const std::string& busId) {
    std::lock_guard guard(feedsLock_);
    monitorPlayers_.erase(busId);
}

std::vector<std::shared_ptr<ClipPlayer>> AudioTrackProcessor::attachedPlayers() {
    std::vector<std::shared_ptr<ClipPlayer>> players;
    if (programPlayer_->isAttached()) players.push_back(programPlayer_);
    std::lock_guard guard(feedsLock_);
    for (const auto& [bus, player] : monitorPlayers_) {
        if (player->isAttached()) players.push_back(player);
    }
    return players;
}

void AudioTrackProcessor::playBuffer(std::shared_ptr<const PcmBuffer> buffer) {
    const auto players = attachedPlayers();
    for (const auto& player : players) player->stop();
    if (!(buffer->format() == AudioFormat::common())) {
        auto converted = PcmConverter::convertWhole(*buffer, AudioFormat::common());
        if (!converted) return;
        buffer = std::make_shared<const PcmBuffer>(std::move(*converted));
    }
    for (const auto& player : players) player->play(buffer);
}

void AudioTrackProcessor::stopPlayback() {
    for (const auto& player : attachedPlayers()) player->stop();
}

}  // namespace qm
