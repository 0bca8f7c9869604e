#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "outputs/StreamEncoderPool.h"
#include "outputs/StreamTransport.h"
#include "platform/codec/FfmpegLogCapture.h"
#include "platform/codec/OutputContext.h"
#include "platform/codec/PlanarAudioFrames.h"

namespace qm {

// Publishes FLV over rtmp:// or rtmps:// with FFmpeg: H.264 from the pool's shared encoder for
// its video settings (transports at equal settings encode the program once and each mux the
// packets), and AAC at 48 kHz stereo of its own. Each attempt builds a fresh output context and
// subscribes anew; a failed write is sticky until the next attempt. The stream starts with a key
// frame, its timestamps at its first picture; audio before that picture (and within the AAC
// encoder's priming of it) is left out. The socket's send buffer holds about a second of the
// stream, so writes to a server that stops reading stall soon and then fail at the request
// time-out. RTMPS verifies the server's certificate against the CA bundle. The stream name goes
// to the server as the publish name, never into the URL.
//
// Threads: connect and close on the session's runner, appends on its pump; `lock_` guards the
// muxer, the audio encoder and the subscription, and appends skip their element rather than
// wait for a connect. Figures and `interrupt` are atomics.
class FfmpegStreamTransport final : public StreamTransport {
  public:
    struct Options {
        std::string caFile = "/etc/ssl/certs/ca-certificates.crt";
        // The whole connect and publish; and each wait for the server (an answer, a write).
        double connectTimeoutSeconds = 15;
        double requestTimeoutSeconds = 3;
    };

    FfmpegStreamTransport(Options options, std::shared_ptr<StreamEncoderPool> encoders);
    // With a pool of its own, shared with no other transport.
    explicit FfmpegStreamTransport(Options options);
    FfmpegStreamTransport() : FfmpegStreamTransport(Options{}) {}
    ~FfmpegStreamTransport() override;

    tl::expected<void, std::string> setVideoSettings(const StreamVideoSettings& s) override;
    tl::expected<void, std::string> setAudioSettings(const StreamAudioSettings& s) override;
    tl::expected<void, StreamFailure> connectAndPublish(const std::string& url,
                                                        const std::string& streamName) override;
    bool isConnected() const override { return open_.load() && !failed_.load(); }
    void appendVideo(const Frame& frame) override;
    void appendAudio(const AudioChunk& chunk) override;
    std::int64_t byteCount() const override { return bytesSent_.load(); }
    std::int64_t currentFPS() const override;
    std::int64_t droppedVideoFrames() const override { return droppedFrames_.load(); }
    void close() override;
    void interrupt() override { interrupted_ = true; }

  private:
    static int interruptCallback(void* opaque);
    void setDeadline(double seconds);
    void clearDeadline() { deadline_ = 0; }
    bool deadlinePassed() const;
    std::string filtered(const std::string& line) const;
    StreamFailure describe(std::string_view stage, int code);
    tl::expected<void, std::string> openEncoders();
    tl::expected<void, std::string> addStreams();
    void abandonAttempt();
    // Writes the video packets the shared encoder queued for this stream.
    void writeVideoPackets();
    void encodeAndWriteAudio(AVFrame* frame);
    // Writes a packet whose timestamps are in `timeBase`; false (and sticky) on failure.
    bool write(AVPacket& packet, AVRational timeBase, AVStream& stream);
    void countSentVideoFrame();
    void closeLocked();

    const Options options_;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> open_{false};
    std::atomic<bool> failed_{false};
    std::atomic<std::int64_t> bytesSent_{0};
    std::atomic<std::int64_t> droppedFrames_{0};
    // Steady-clock nanoseconds after which a blocking FFmpeg call gives up; 0 for none.
    std::atomic<std::int64_t> deadline_{0};
    std::atomic<bool> timedOut_{false};

    mutable std::mutex sentLock_;
    std::deque<std::chrono::steady_clock::time_point> recentSends_;  // guarded by sentLock_

    std::mutex lock_;
    StreamVideoSettings video_;  // guarded by lock_
    StreamAudioSettings audio_;  // guarded by lock_
    std::string streamName_;     // guarded by lock_
    ffmpeg::FfmpegLogCapture log_;
    const std::shared_ptr<StreamEncoderPool> encoders_;
    ffmpeg::OutputContextPtr output_;                                 // guarded by lock_
    std::unique_ptr<SharedVideoEncoder::Subscription> videoEncoder_;  // guarded by lock_
    std::vector<SharedVideoEncoder::Packet> videoPackets_;            // guarded by lock_
    ffmpeg::CodecContextPtr audioEncoder_;                            // guarded by lock_
    AVStream* videoStream_ = nullptr;                                 // guarded by lock_
    AVStream* audioStream_ = nullptr;                                 // guarded by lock_
    std::unique_ptr<ffmpeg::PlanarAudioFrames> audioFrames_;          // guarded by lock_
    ffmpeg::PacketPtr packet_;                                        // guarded by lock_
    // The host time of this stream's first picture, where its timestamps start.
    std::optional<double> baseTime_;       // guarded by lock_
    std::int64_t bytesBeforeAttempt_ = 0;  // guarded by lock_
};

}  // namespace qm
