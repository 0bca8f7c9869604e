#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/MainQueue.h"
#include "base/Uuid.h"
#include "outputs/StreamDestination.h"
#include "outputs/StreamFeeds.h"
#include "outputs/StreamState.h"
#include "outputs/StreamTransport.h"

namespace qm {

// Publishes one destination's canvas for as long as the operator keeps it running: applies the
// encoder settings, connects and publishes, checks the connection every 3 s while live,
// reconnects with a back-off of 2, 4, 8, 16 then 30 s, and gives up after 8 retries or at once
// on a rejected key or an unsupported command. Used once: after `stop` or an error it is
// discarded.
//
// Threads: the attempts run one at a time on the session's task runner (never the main
// thread); waits are timers on the main queue that hop back to the runner. `pushVideo` runs on
// the frame-clock thread, `pushAudio` on the audio tap thread; one pump thread hands both feeds
// to the transport. `lastByteCount` belongs to the engine's health sampling (main thread).
class StreamSession : public std::enable_shared_from_this<StreamSession> {
  public:
    using StateCallback = std::function<void(const Uuid&, const StreamState&)>;
    using TaskRunner = std::function<void(std::function<void()>)>;

    static constexpr std::size_t kVideoFeedCapacity = 2;
    static constexpr std::size_t kAudioFeedCapacity = 32;
    static constexpr int kMaxRetries = 8;
    static constexpr double kLiveCheckInterval = 3;
    static constexpr std::string_view kYouTubeBackupURL =
        "rtmps://b.rtmps.youtube.com:443/live2?backup=1";
    static constexpr std::string_view kBandwidthTestSuffix = "?bandwidthtest=true";

    // `width`/`height`: the canvas size for the `source` resolution.
    StreamSession(StreamDestination destination, std::string key, int width, int height,
                  StateCallback onState, std::unique_ptr<StreamTransport> transport,
                  MainQueue& timers, TaskRunner runner);
    ~StreamSession();
    StreamSession(const StreamSession&) = delete;
    StreamSession& operator=(const StreamSession&) = delete;

    void start();
    // Ends the session at once; reports nothing, ever again.
    void stop();

    void pushVideo(const PixelBufferRef& pixelBuffer, double time);
    void pushAudio(const AudioChunk& chunk);

    const StreamDestination& destination() const { return destination_; }
    StreamCanvas canvas() const { return canvas_; }
    int videoWidth() const { return videoWidth_; }
    int videoHeight() const { return videoHeight_; }
    bool isPublishing() const { return isPublishing_.load(); }
    // Frames the feed discarded to make room, and pictures the transport could not send in time.
    std::int64_t videoDropCount() const {
        return videoDropCount_.load() + transport_->droppedVideoFrames();
    }
    std::int64_t byteCount() const { return transport_->byteCount(); }
    std::int64_t currentFPS() const { return transport_->currentFPS(); }
    std::int64_t lastByteCount = 0;  // main thread (health sampling)

    // The operator's text for a failure.
    static std::string errorText(const StreamFailure& failure);
    // The URL and publish name of attempt `attempt`.
    std::string urlForAttempt(int attempt) const;
    std::string streamName() const;

  private:
    bool isCancelled() const { return cancelled_.load(); }
    void report(const StreamState& state);
    void connectAndPublish(int attempt);
    tl::expected<void, std::string> applyEncoderSettings();
    void goLive();
    void scheduleLiveCheck();
    void checkLive();
    void retry(int attempt);
    void handleFailure(int attempt, const StreamFailure& failure);
    // Runs `step` on the runner after `seconds`, unless the session is gone or stopped by then.
    void after(double seconds, std::function<void(StreamSession&)> step);
    void pump();

    const StreamDestination destination_;
    const std::string key_;
    const StateCallback onState_;
    const StreamCanvas canvas_;
    int videoWidth_ = 0;
    int videoHeight_ = 0;
    const std::unique_ptr<StreamTransport> transport_;
    MainQueue& timers_;
    const TaskRunner runner_;

    std::atomic<bool> isPublishing_{false};
    std::atomic<bool> cancelled_{false};
    double lastVideoTime_ = 0;  // frame-clock thread
    double minFrameInterval_ = 0;
    std::atomic<std::int64_t> videoDropCount_{0};

    StreamFeeds feeds_{kVideoFeedCapacity, kAudioFeedCapacity};
    std::mutex pumpLock_;
    std::thread pumpThread_;  // guarded by pumpLock_
};

}  // namespace qm
