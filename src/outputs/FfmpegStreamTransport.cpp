/*
 * Connects to a streaming server through FFmpeg, then encodes, timestamps and muxes pictures and
 * sound as they arrive. connectAndPublish builds the state of one attempt in order (socket,
 * encoders, streams, header) and sets open_ last, which lets the append methods in. Both append
 * paths end in write(), which puts a deadline around the muxer call and makes a failure stick in
 * failed_. FFmpeg polls interruptCallback while it blocks, so the deadline and the interrupt flag
 * are atomics read without lock_. closeLocked undoes an attempt; the next connect and the
 * destructor run it too.
 */
#include "outputs/FfmpegStreamTransport.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "outputs/StreamKeyFilter.h"
#include "outputs/StreamSession.h"
#include "platform/codec/EncoderOpening.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

namespace qm {

namespace {

constexpr int kSampleRate = 48000;
constexpr std::string_view kServerError = "Server error: ";

// FFmpeg's RTMP client logs the server's refusal only as "Server error: <description>". Once it
// has asked for the stream ("Creating stream..."), what the server refuses is the stream name.
std::optional<std::string> publishRefusal(
    const std::vector<ffmpeg::FfmpegLogCapture::Line>& lines) {
    // The order of the lines counts: a "Server error: " line logged before "Creating stream" is
    // passed over, so an earlier refusal is classified by its error code instead of as a bad name.
    bool askedForStream = false;
    for (const auto& line : lines) {
        if (line.text.starts_with("Creating stream")) askedForStream = true;
        if (askedForStream && line.text.starts_with(kServerError))
            return line.text.substr(kServerError.size());
    }
    return std::nullopt;
}

bool saysCertificate(std::string_view text) {
    return text.find("certificate") != std::string_view::npos ||
           text.find("Certificate") != std::string_view::npos;
}
constexpr AVRational kMilliseconds{1, 1000};
// Every timestamp starts this far after zero, so the AAC encoder's priming samples (negative
// timestamps) never reach the FLV muxer.
constexpr double kTimestampLeadSeconds = 0.2;

// The socket's send buffer holds about this much of the stream: enough for what is in flight to a
// far server, little enough that a server that stops reading stalls the writes (which then fail
// within the write time-out) after a moment instead of after megabytes.
constexpr double kSendBufferSeconds = 1;
constexpr std::int64_t kMinSendBufferBytes = 128 * 1024;
constexpr std::int64_t kMaxSendBufferBytes = 64 * 1024 * 1024;

// Bits per second over 8 give bytes per second. 6,000,000 + 160,000 bits give 770,000 bytes, used
// as is; 500,000 bits give 62,500 bytes, raised to 131,072. The clamp is done in 64 bits first, so
// the cast to int cannot overflow.
int sendBufferBytes(const StreamVideoSettings& video, const StreamAudioSettings& audio) {
    const auto bytes = static_cast<std::int64_t>(
        static_cast<double>(video.bitrate + audio.bitrate) / 8 * kSendBufferSeconds);
    return static_cast<int>(std::clamp(bytes, kMinSendBufferBytes, kMaxSendBufferBytes));
}

// av_dict_free wants the address of a pointer that it then nulls; the by-value parameter gives it
// one.
struct DictionaryDeleter {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

}  // namespace

// The log filter captures this object and reads streamName_ at each call, so a new name applies
// without rebuilding log_. streamName_ is declared before log_ and therefore outlives it.
FfmpegStreamTransport::FfmpegStreamTransport(Options options,
                                             std::shared_ptr<StreamEncoderPool> encoders)
    : options_(std::move(options)),
      log_([this](const std::string& line) { return filtered(line); }),
      encoders_(std::move(encoders)),
      packet_(av_packet_alloc()) {}

FfmpegStreamTransport::FfmpegStreamTransport(Options options)
    : FfmpegStreamTransport(std::move(options), std::make_shared<StreamEncoderPool>()) {}

FfmpegStreamTransport::~FfmpegStreamTransport() {
    // Set before taking the lock: a connect in progress holds lock_, and only the interrupt
    // callback can make its blocking call return early. It also makes closeLocked skip the
    // trailer.
    interrupted_ = true;
    std::lock_guard guard(lock_);
    closeLocked();
}

// A nonzero return makes FFmpeg abort the call it is blocked in. The interrupt flag is tested
// first, so a cancel is not recorded as a time-out.
int FfmpegStreamTransport::interruptCallback(void* opaque) {
    auto* self = static_cast<FfmpegStreamTransport*>(opaque);
    if (self->interrupted_.load()) return 1;
    if (!self->deadlinePassed()) return 0;
    self->timedOut_ = true;
    return 1;
}

// Forgets the last time-out, then stores an absolute steady-clock time. clearDeadline leaves
// timedOut_ alone, so describe() can still see why a call ended after its deadline has been
// cleared.
void FfmpegStreamTransport::setDeadline(double seconds) {
    timedOut_ = false;
    const auto at = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    deadline_ = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

bool FfmpegStreamTransport::deadlinePassed() const {
    const auto deadline = deadline_.load();
    if (deadline == 0) return false;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() > deadline;
}

// The bandwidth-test suffix is cut from the name first, because the bare key is contained in a
// line whether or not the suffix follows it there.
std::string FfmpegStreamTransport::filtered(const std::string& line) const {
    // Called from FFmpeg calls made while `lock_` is held by this thread.
    std::string_view name = streamName_;
    constexpr std::string_view kSuffix = StreamSession::kBandwidthTestSuffix;
    if (name.ends_with(kSuffix)) name.remove_suffix(kSuffix.size());
    return withoutStreamKey(line, name);
}

// Turns an FFmpeg error code and the captured log into a failure, and the order of the cases
// matters. A refusal found in the log wins over any code. timedOut_ is tested beside the codes
// because a call aborted by the interrupt callback does not report ETIMEDOUT itself. The last two
// cases leave the kind at its default.
StreamFailure FfmpegStreamTransport::describe(std::string_view stage, int code) {
    using Kind = StreamFailure::Kind;
    StreamFailure failure;
    std::string text(stage);
    text += ": ";
    if (const auto refusal = publishRefusal(log_.lines())) {
        failure.kind = Kind::badName;
        text += "NetStream.Publish.BadName (" + *refusal + ")";
    } else if (timedOut_ || code == AVERROR(ETIMEDOUT) || code == AVERROR(EAGAIN)) {
        failure.kind = Kind::requestTimedOut;
        text += "requestTimedOut (" + ffmpeg::errorText(code) + ")";
    } else if (code == AVERROR(ECONNREFUSED)) {
        failure.kind = Kind::connectionRefused;
        text += "ECONNREFUSED (" + ffmpeg::errorText(code) + ")";
    } else if (saysCertificate(log_.text())) {
        text += "the server's certificate was refused";
    } else {
        text += ffmpeg::errorText(code);
    }
    if (auto said = log_.text(); !said.empty()) text += " — " + said;
    // Filtering the joined text covers the server's own words as well as the log's.
    failure.description = filtered(text);
    return failure;
}

tl::expected<void, std::string> FfmpegStreamTransport::setVideoSettings(
    const StreamVideoSettings& s) {
    if (s.width <= 0 || s.height <= 0 || s.width % 2 || s.height % 2 || s.bitrate <= 0 ||
        s.fps <= 0) {
        return tl::unexpected(std::string("Cannot encode video at these settings"));
    }
    if (!avcodec_find_encoder_by_name("libx264")) {
        return tl::unexpected(std::string("The H.264 encoder is not available"));
    }
    // Waits for a connect in progress. The settings are only stored here; openEncoders reads them,
    // so a running stream keeps its old ones until the next attempt.
    std::lock_guard guard(lock_);
    video_ = s;
    return {};
}

tl::expected<void, std::string> FfmpegStreamTransport::setAudioSettings(
    const StreamAudioSettings& s) {
    if (s.bitrate <= 0) return tl::unexpected(std::string("Cannot encode audio at this bit rate"));
    if (!avcodec_find_encoder_by_name("aac")) {
        return tl::unexpected(std::string("The AAC encoder is not available"));
    }
    std::lock_guard guard(lock_);
    audio_ = s;
    return {};
}

// Both encoders are opened into locals and moved into the members only when both exist. If the AAC
// encoder fails, the local video subscription is released on return.
tl::expected<void, std::string> FfmpegStreamTransport::openEncoders() {
    auto videoEncoder = encoders_->subscribe(video_);
    if (!videoEncoder) return tl::unexpected(videoEncoder.error());

    const auto audio = audio_;
    auto audioEncoder = ffmpeg::openEncoder("aac", [&](AVCodecContext& c) {
        c.sample_rate = kSampleRate;
        c.sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&c.ch_layout, 2);
        c.bit_rate = audio.bitrate;
        // One tick is one sample, so audio timestamps are plain sample numbers.
        c.time_base = AVRational{1, kSampleRate};
        // FLV sends the AAC configuration ahead of the sound, taken from the extradata that this
        // flag makes the encoder fill.
        c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    });
    if (!audioEncoder) return tl::unexpected(audioEncoder.error());

    videoEncoder_ = std::move(*videoEncoder);
    audioEncoder_ = std::move(*audioEncoder);
    return {};
}

// Needs output_ and both encoders in place. The streams belong to the output context, so these
// pointers are valid only as long as output_ is. The time bases set here are requests that the
// muxer may change when it writes the header, which is why write() rescales to the stream's own.
tl::expected<void, std::string> FfmpegStreamTransport::addStreams() {
    videoStream_ = avformat_new_stream(output_.get(), nullptr);
    audioStream_ = videoStream_ ? avformat_new_stream(output_.get(), nullptr) : nullptr;
    if (!audioStream_) return tl::unexpected(std::string("Cannot add a stream"));
    int rc = avcodec_parameters_copy(videoStream_->codecpar, &videoEncoder_->parameters());
    if (rc >= 0) rc = avcodec_parameters_from_context(audioStream_->codecpar, audioEncoder_.get());
    if (rc < 0) return tl::unexpected("Cannot describe a stream: " + ffmpeg::errorText(rc));
    videoStream_->time_base = videoEncoder_->timeBase();
    videoStream_->avg_frame_rate = AVRational{static_cast<int>(video_.fps), 1};
    audioStream_->time_base = audioEncoder_->time_base;
    return {};
}

// The stream pointers are nulled together with the context that owns them. Harmless when nothing
// has been opened, so closeLocked can call it each time.
void FfmpegStreamTransport::abandonAttempt() {
    output_.reset();
    videoStream_ = nullptr;
    audioStream_ = nullptr;
    videoEncoder_.reset();
    audioEncoder_.reset();
}

tl::expected<void, StreamFailure> FfmpegStreamTransport::connectAndPublish(
    const std::string& url, const std::string& streamName) {
    // Held for the whole connect; meanwhile the append methods fail their try_lock and skip their
    // element.
    std::lock_guard guard(lock_);
    closeLocked();
    // Nothing sets interrupted_ back to false, so a transport that was interrupted once refuses
    // each later attempt too.
    if (interrupted_) return tl::unexpected(StreamFailure{StreamFailure::Kind::other, "Cancelled"});
    streamName_ = streamName;
    // Lines left from an earlier attempt could make publishRefusal report a refusal that this
    // server never gave.
    log_.clear();
    ffmpeg::FfmpegLogCapture::Scope scope(log_);

    AVFormatContext* context = nullptr;
    if (int rc = avformat_alloc_output_context2(&context, nullptr, "flv", url.c_str()); rc < 0) {
        return tl::unexpected(describe("Cannot prepare the stream", rc));
    }
    output_.reset(context);
    output_->interrupt_callback = AVIOInterruptCB{&interruptCallback, this};
    // FLV needs its packets in time order across the streams; without audio, video waits at
    // most this long (microseconds).
    output_->max_interleave_delta = 500'000;

    // Every read and write (and the protocols below, which inherit it) waits at most the request
    // time-out; the whole connect and publish is bounded by the connect time-out through the
    // interrupt callback.
    setDeadline(options_.connectTimeoutSeconds);
    const auto endDeadline = qScopeGuard([this] { clearDeadline(); });
    AVDictionary* rawOptions = nullptr;
    // FFmpeg takes rw_timeout in microseconds: 3 seconds become "3000000".
    const auto timeout = std::to_string(std::llround(options_.requestTimeoutSeconds * 1e6));
    av_dict_set(&rawOptions, "rw_timeout", timeout.c_str(), 0);
    const auto sendBuffer = std::to_string(sendBufferBytes(video_, audio_));
    av_dict_set(&rawOptions, "send_buffer_size", sendBuffer.c_str(), 0);
    av_dict_set(&rawOptions, "rtmp_playpath", streamName.c_str(), 0);
    av_dict_set(&rawOptions, "rtmp_live", "live", 0);
    av_dict_set(&rawOptions, "tls_verify", "1", 0);
    av_dict_set(&rawOptions, "ca_file", options_.caFile.c_str(), 0);
    const int opened = avio_open2(&output_->pb, url.c_str(), AVIO_FLAG_WRITE,
                                  &output_->interrupt_callback, &rawOptions);
    // avio_open2 swaps the dictionary for one with the entries it did not use, so whatever is left
    // has to be freed on success and on failure.
    std::unique_ptr<AVDictionary, DictionaryDeleter> leftover(rawOptions);
    if (opened < 0) {
        auto failure = describe("Cannot connect", opened);
        abandonAttempt();
        return tl::unexpected(failure);
    }

    // Opened only once the server has answered, so a failed connect never subscribes to the shared
    // encoder.
    if (auto encoders = openEncoders(); !encoders) {
        abandonAttempt();
        return tl::unexpected(StreamFailure{StreamFailure::Kind::other, encoders.error()});
    }
    if (auto streams = addStreams(); !streams) {
        abandonAttempt();
        return tl::unexpected(StreamFailure{StreamFailure::Kind::other, streams.error()});
    }
    if (int rc = avformat_write_header(output_.get(), nullptr); rc < 0) {
        auto failure = describe("Cannot start the stream", rc);
        abandonAttempt();
        return tl::unexpected(failure);
    }
    // The encoder's frame size is known only after it has been opened.
    audioFrames_ =
        std::make_unique<ffmpeg::PlanarAudioFrames>(2, kSampleRate, audioEncoder_->frame_size);
    // Clearing the base time makes the next picture written the new zero point. open_ goes last,
    // so isConnected(), which takes no lock, cannot turn true before the rest is ready.
    baseTime_.reset();
    failed_ = false;
    open_ = true;
    return {};
}

// Each call gets a fresh request time-out. Success may only mean that the muxer queued the packet
// to interleave it with the other stream. The exchange on failed_ lets the first failure of an
// attempt alone reach the log.
bool FfmpegStreamTransport::write(AVPacket& packet, AVRational timeBase, AVStream& stream) {
    av_packet_rescale_ts(&packet, timeBase, stream.time_base);
    packet.stream_index = stream.index;
    setDeadline(options_.requestTimeoutSeconds);
    const int rc = av_interleaved_write_frame(output_.get(), &packet);
    clearDeadline();
    av_packet_unref(&packet);
    if (rc < 0) {
        if (!failed_.exchange(true)) {
            qCInfo(lcOutputs) << "Stream write failed:"
                              << describe("Write", rc).description.c_str();
        }
        return false;
    }
    // avio_tell counts from the start of this connection, so the bytes of earlier attempts are
    // added: 5,000,000 before and 200,000 now give 5,200,000.
    if (output_->pb) bytesSent_ = bytesBeforeAttempt_ + avio_tell(output_->pb);
    return true;
}

// Takes what the shared encoder has queued, and its count of dropped frames with it. After a
// failed write the remaining packets are thrown away, not kept for a later attempt.
void FfmpegStreamTransport::writeVideoPackets() {
    droppedFrames_ += videoEncoder_->takePackets(videoPackets_);
    for (auto& [packet, time] : videoPackets_) {
        if (failed_) break;
        // The first packet is a key frame, and this stream's timeline starts at it.
        if (!baseTime_) baseTime_ = time;
        // In milliseconds: with the base at 100.0 s, the first picture gets 200 and one at 100.5 s
        // gets 700. The encoder's distance between pts and dts is kept, so a distance of 33 gives
        // a dts of 667. dts must be computed before pts is overwritten.
        const auto pts = std::llround((time - *baseTime_ + kTimestampLeadSeconds) * 1000.0);
        packet->dts = pts - (packet->pts - packet->dts);
        packet->pts = pts;
        if (write(*packet, kMilliseconds, *videoStream_)) countSentVideoFrame();
    }
    videoPackets_.clear();
}

// A frame the encoder refuses is logged and lost, but the stream goes on; only a failed write ends
// it. One frame may yield no packet or several, hence the loop.
void FfmpegStreamTransport::encodeAndWriteAudio(AVFrame* frame) {
    if (int rc = avcodec_send_frame(audioEncoder_.get(), frame); rc < 0 && rc != AVERROR_EOF) {
        qCWarning(lcOutputs) << "Stream encoder failed:" << ffmpeg::errorText(rc).c_str();
        return;
    }
    while (avcodec_receive_packet(audioEncoder_.get(), packet_.get()) == 0) {
        if (!write(*packet_, audioEncoder_->time_base, *audioStream_)) return;
    }
}

void FfmpegStreamTransport::countSentVideoFrame() {
    // A lock of its own, so currentFPS() need not wait for a connect or a slow write that holds
    // lock_.
    std::lock_guard guard(sentLock_);
    recentSends_.push_back(std::chrono::steady_clock::now());
    while (recentSends_.size() > 1000) recentSends_.pop_front();
}

std::int64_t FfmpegStreamTransport::currentFPS() const {
    // Frames whose packets went out during the last second: a stalled server reads 0 at once.
    const auto since = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    std::lock_guard guard(sentLock_);
    return std::count_if(recentSends_.begin(), recentSends_.end(),
                         [since](auto sent) { return sent > since; });
}

void FfmpegStreamTransport::appendVideo(const Frame& frame) {
    // Never waits: if a connect, a close or the other append holds the lock, this frame is
    // skipped. open_ being true under the lock guarantees that videoEncoder_ and the streams
    // exist.
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard || !open_ || failed_ || !frame.pixelBuffer) return;
    ffmpeg::FfmpegLogCapture::Scope scope(log_);
    videoEncoder_->offer(frame);
    writeVideoPackets();
}

void FfmpegStreamTransport::appendAudio(const AudioChunk& chunk) {
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard || !open_ || failed_ || !chunk.buffer) return;
    ffmpeg::FfmpegLogCapture::Scope scope(log_);
    // Pictures another stream's frame encoded go out with the sound, not a frame later.
    writeVideoPackets();
    const PcmBuffer& buffer = *chunk.buffer;
    const float* channels[2] = {buffer.floatChannel(0), buffer.floatChannel(1)};
    // There is no resampling or upmixing here; a block at another rate or without two float
    // channels is left out.
    if (!channels[0] || !channels[1] || buffer.format().sampleRate != kSampleRate) return;
    // Once the muxer has written the first picture it refuses anything earlier, and it writes
    // pictures without waiting for sound that lags them by more than its interleaving delay (the
    // mixer's sound does). The encoder stamps its first packet its priming before the sound's
    // first sample, so sound starts that much after the first picture.
    const double priming = static_cast<double>(audioEncoder_->initial_padding) / kSampleRate;
    // With 1024 samples of priming (about 0.021 s) and the base at 100.0 s, blocks that start
    // before about 100.021 s are dropped whole.
    if (failed_ || !baseTime_ || chunk.when < *baseTime_ + priming) return;
    // The same base and lead as for pictures, counted in samples: a block at 100.5 s starts at
    // sample 33,600, which is 0.7 s and matches the 700 ms of a picture taken then.
    const auto firstSample =
        std::llround((chunk.when - *baseTime_ + kTimestampLeadSeconds) * kSampleRate);
    if (auto pushed =
            audioFrames_->push(channels, static_cast<int>(buffer.frameLength()), firstSample);
        !pushed) {
        return;
    }
    while (auto frame = audioFrames_->pop()) {
        encodeAndWriteAudio(frame.get());
        if (failed_) return;
    }
}

void FfmpegStreamTransport::close() {
    std::lock_guard guard(lock_);
    closeLocked();
}

// Call with lock_ held; it may run repeatedly. sentLock_ is taken inside lock_, so code holding
// sentLock_ must not ask for lock_.
void FfmpegStreamTransport::closeLocked() {
    open_ = false;
    ffmpeg::FfmpegLogCapture::Scope scope(log_);
    if (output_) {
        // A frozen server must not hold the close for longer than one request.
        setDeadline(options_.requestTimeoutSeconds);
        // A trailer needs a written header. Each failed attempt ends with videoStream_ null, so a
        // non-null pointer here means the header went out.
        if (!failed_ && !interrupted_ && videoStream_) av_write_trailer(output_.get());
        // Closing the connection can block as well, so it happens before the deadline is cleared.
        output_.reset();
        clearDeadline();
    }
    bytesBeforeAttempt_ = bytesSent_.load();
    abandonAttempt();
    videoPackets_.clear();
    audioFrames_.reset();
    std::lock_guard sent(sentLock_);
    recentSends_.clear();
}

}  // namespace qm
