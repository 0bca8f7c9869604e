#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "outputs/StreamTransport.h"
#include "platform/codec/BgraFrameConverter.h"
#include "platform/codec/CodecThreadPolicy.h"
#include "platform/codec/FfmpegLogCapture.h"
#include "platform/codec/OutputContext.h"
#include "platform/codec/PlanarAudioFrames.h"

namespace qm {

// Publishes FLV over rtmp:// or rtmps:// with FFmpeg: H.264 from libx264 (constant bit rate,
// zero-latency tuning, no B-frames, a key frame every 2 s) converted from BGRA by a threaded
// scaler, and AAC at 48 kHz stereo. Each attempt builds a fresh output context; a failed write
// is sticky until the next attempt. The socket's send buffer holds about a second of the stream,
// so writes to a server that stops reading stall soon and then fail at the request time-out.
// RTMPS verifies the server's certificate against the CA bundle. The stream name goes to the
// server as the publish name, never into the URL.
//
// Threads: connect and close on the session's runner, appends on its pump; `lock_` guards the
// muxer and encoders, and appends skip their element rather than wait for a connect. Figures
// and `interrupt` are atomics.
class FfmpegStreamTransport final : public StreamTransport {
  public:
    struct Options {
        std::string caFile = "/etc/ssl/certs/ca-certificates.crt";
        // The whole connect and publish; and each wait for the server (an answer, a write).
        double connectTimeoutSeconds = 15;
        double requestTimeoutSeconds = 3;
    };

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
    tl::expected<AVStream*, std::string> addStream(const AVCodecContext& encoder);
    // Sends a frame (or nullptr to flush) and writes every packet it yields.
    void encodeAndWrite(AVCodecContext& encoder, AVStream& stream, AVFrame* frame);
    bool claimBaseTime(double time);
    void countSentVideoFrame();
    void closeLocked();

    const Options options_;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> open_{false};
    std::atomic<bool> failed_{false};
    std::atomic<std::int64_t> bytesSent_{0};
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
    ffmpeg::OutputContextPtr output_;                         // guarded by lock_
    std::unique_ptr<CodecThreadPolicy::Lease> encoderLease_;  // guarded by lock_
    ffmpeg::CodecContextPtr videoEncoder_;                    // guarded by lock_
    ffmpeg::CodecContextPtr audioEncoder_;                    // guarded by lock_
    AVStream* videoStream_ = nullptr;                         // guarded by lock_
    AVStream* audioStream_ = nullptr;                         // guarded by lock_
    std::unique_ptr<ffmpeg::BgraFrameConverter> converter_;   // guarded by lock_
    std::unique_ptr<ffmpeg::PlanarAudioFrames> audioFrames_;  // guarded by lock_
    ffmpeg::PacketPtr packet_;                                // guarded by lock_
    std::optional<double> baseTime_;                          // guarded by lock_
    std::int64_t lastVideoPts_ = -1;                          // guarded by lock_
    std::int64_t bytesBeforeAttempt_ = 0;                     // guarded by lock_
};

}  // namespace qm
