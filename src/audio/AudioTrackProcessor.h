#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioLiveFeed.h"
#include "audio/ClipPlayer.h"
#include "audio/PcmConverter.h"
#include "audio/PublishedSnapshot.h"
#include "audio/dsp/FilterChain.h"
#include "base/HostClock.h"
#include "base/PcmBuffer.h"

namespace qm {

// One channel of the mixer. A live channel's producer thread (a capture stream's, or the thread
// of a source that pushes audio) converts each block to the common format, filters it, hands it
// to the isolated-recording tap, meters it and writes it into the program ring and every monitor
// bus's ring; the render threads apply the gains that the main thread sets here. A clip channel
// plays whole buffers on its players instead, one in the program mix and one per monitor bus,
// past its filters, tap and meter.
//
// Threads: ingest and process on one producer thread at a time (for system audio, whichever
// monitor stream's thread holds the mix's turn); routing, gains, players, feeds and the tap on the
// main thread. The producer works from an immutable snapshot of its routes that the main thread
// replaces whole and retires, so the producer neither locks, allocates nor frees in steady state.
class AudioTrackProcessor {
  public:
    using RecordTap = std::function<void(const PcmBuffer& block, double hostTime)>;

    // A clip channel plays buffers of its own ("__sfx"); every other channel is live.
    AudioTrackProcessor(std::string id, std::string name, const HostClock& clock,
                        bool clipChannel = false);
    virtual ~AudioTrackProcessor() = default;
    AudioTrackProcessor(const AudioTrackProcessor&) = delete;
    AudioTrackProcessor& operator=(const AudioTrackProcessor&) = delete;

    const std::string& id() const { return id_; }
    bool isClipChannel() const { return clipChannel_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Capture: start and stop delivering blocks. Nothing to do for a pushed channel.
    virtual void start() {}
    virtual void stop() {}

    // Producer thread. Captured bytes in the capture's own format, with the presentation time of
    // their first frame; always converted.
    void ingestCaptured(const AudioFormat& format, const void* bytes, std::size_t byteCount,
                        double presentationTime);
    // Producer thread. A pushed block; converted unless already in the common format.
    void ingestPCMBuffer(const PcmBuffer& block);

    // Main thread: the fader and routing switches, applied by `applyGains`.
    float level = 1.0f;
    bool air = true;
    bool cue = false;
    bool monitor = true;
    bool afv = false;
    std::optional<std::string> videoSourceID;
    void applyGains(bool anyCued);

    FilterChain& filterChain() { return filterChain_; }
    // Main thread, like the feed lookups below.
    AudioLiveFeed& programFeed() { return *programFeed_; }
    const std::shared_ptr<AudioLiveFeed>& programFeedHandle() const { return programFeed_; }
    std::shared_ptr<AudioLiveFeed> monitorFeed(const std::string& busId);
    void removeMonitorFeed(const std::string& busId);
    std::size_t monitorFeedCount() const { return monitorFeeds_.size(); }
    std::vector<std::shared_ptr<AudioLiveFeed>> monitorFeeds() const;
    void setRecordTap(RecordTap tap);
    // Main thread: sizes the channel's feeds, and the block it converts into, for a producer that
    // hands over up to `frames` at once (AudioLiveFeed::ringSizesFor). Feeds of other sizes are
    // replaced, keeping their gains; a mix plays the new ones once the mixer publishes its feeds
    // again (its rebuild).
    void sizeFeedsForBursts(std::int64_t frames);
    // The frames of the common format that one pass of the producer converts and processes:
    // longer input goes through in pieces.
    static std::uint32_t blockCapacityFor(std::int64_t burstFrames);

    // Clip channel, main thread. `playBuffer` cuts what plays and starts `buffer` (converted to
    // the common format) on every attached player; `stopPlayback` silences them.
    const std::shared_ptr<ClipPlayer>& programPlayer() const { return programPlayer_; }
    std::shared_ptr<ClipPlayer> monitorPlayer(const std::string& busId);
    void removeMonitorPlayer(const std::string& busId);
    void playBuffer(std::shared_ptr<const PcmBuffer> buffer);
    void stopPlayback();
    float meterLevel() const { return meterLevel_.load(std::memory_order_relaxed); }
    // Main thread: halves the raw level, so that a channel gone quiet decays without new blocks.
    void decayMeter() { meterLevel_.store(meterLevel() * 0.5f, std::memory_order_relaxed); }
    // Main thread: a clip channel's level, which the meter tick measures itself.
    void setMeterLevel(float level) { meterLevel_.store(level, std::memory_order_relaxed); }

  protected:
    // Producer thread: filter, tap, meter and feed one block of the common format.
    void process(PcmBuffer& block);

  private:
    // What the producer thread works with, replaced whole by the main thread.
    struct Routes {
        std::shared_ptr<PcmBuffer> block;  // of the common format; only the producer writes it
        std::shared_ptr<AudioLiveFeed> programFeed;
        std::vector<std::shared_ptr<AudioLiveFeed>> monitorFeeds;
        RecordTap recordTap;
    };
    void publishRoutes();
    void process(PcmBuffer& block, const Routes& routes);
    std::vector<std::shared_ptr<ClipPlayer>> attachedPlayers();
    // Converts `frames` input frames laid out in `planes` as `format` says, piece by piece into
    // the routes' block, and processes each piece.
    void convertAndProcess(const AudioFormat& format, const std::uint8_t* const* planes,
                           std::uint32_t frames);
    void diagnose(const AudioFormat& format, std::uint32_t frames, double presentationTime);

    const std::string id_;
    const bool clipChannel_;
    std::string name_;
    const HostClock& clock_;
    FilterChain filterChain_;
    // Main thread.
    std::int64_t burstFrames_ = 0;
    std::shared_ptr<PcmBuffer> block_;
    std::shared_ptr<AudioLiveFeed> programFeed_ = std::make_shared<AudioLiveFeed>();
    std::map<std::string, std::shared_ptr<AudioLiveFeed>> monitorFeeds_;
    std::shared_ptr<ClipPlayer> programPlayer_ = std::make_shared<ClipPlayer>();
    std::map<std::string, std::shared_ptr<ClipPlayer>> monitorPlayers_;
    RecordTap recordTap_;
    PublishedSnapshot<Routes> routes_;
    std::atomic<float> meterLevel_{0};
    // Producer thread only.
    std::unique_ptr<PcmConverter> converter_;
    std::optional<AudioFormat> lastInputFormat_;
    double diagPTSEnd_ = -1;
    std::optional<AudioFormat> diagInputFormat_;  // the format `diagFormat_` describes
    std::string diagFormat_;
    int diagGaps_ = 0;
};

}  // namespace qm
