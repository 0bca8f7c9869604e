#include "outputs/FfmpegStreamTransport.h"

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
constexpr AVRational kMilliseconds{1, 1000};
// Every timestamp starts this far after zero, so the AAC encoder's priming samples (negative
// timestamps) never reach the FLV muxer.
constexpr double kTimestampLeadSeconds = 0.2;

struct DictionaryDeleter {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

}  // namespace

FfmpegStreamTransport::FfmpegStreamTransport(Options options)
    : options_(std::move(options)),
      log_([this](const std::string& line) { return filtered(line); }),
      packet_(av_packet_alloc()) {}

FfmpegStreamTransport::~FfmpegStreamTransport() {
    interrupted_ = true;
    std::lock_guard guard(lock_);
    closeLocked();
}

int FfmpegStreamTransport::interruptCallback(void* opaque) {
    return static_cast<FfmpegStreamTransport*>(opaque)->interrupted_.load() ? 1 : 0;
}

std::string FfmpegStreamTransport::filtered(const std::string& line) const {
    // Called from FFmpeg calls made while `lock_` is held by this thread.
    std::string_view name = streamName_;
    constexpr std::string_view kSuffix = StreamSession::kBandwidthTestSuffix;
    if (name.ends_with(kSuffix)) name.remove_suffix(kSuffix.size());
    return withoutStreamKey(line, name);
}

std::string FfmpegStreamTransport::describe(std::string_view stage, int code) {
    std::string text(stage);
    text += ": ";
    if (code == AVERROR(ETIMEDOUT) || code == AVERROR(EAGAIN)) {
        text += "requestTimedOut (" + ffmpeg::errorText(code) + ")";
    } else if (code == AVERROR(ECONNREFUSED)) {
        text += "ECONNREFUSED (" + ffmpeg::errorText(code) + ")";
    } else {
        text += ffmpeg::errorText(code);
    }
    if (auto said = log_.text(); !said.empty()) text += " — " + said;
    return filtered(text);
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

tl::expected<void, std::string> FfmpegStreamTransport::openEncoders() {
    const auto video = video_;
    auto videoEncoder = ffmpeg::openEncoder(
        "libx264",
        [&](AVCodecContext& c) {
            c.width = video.width;
            c.height = video.height;
            c.pix_fmt = AV_PIX_FMT_YUV420P;
            c.time_base = kMilliseconds;
            c.framerate = AVRational{static_cast<int>(video.fps), 1};
            c.bit_rate = video.bitrate;
            c.rc_max_rate = video.bitrate;
            c.rc_min_rate = video.bitrate;
            c.rc_buffer_size = static_cast<int>(video.bitrate);
            c.gop_size = static_cast<int>(
                std::lround(video.keyFrameIntervalSeconds * static_cast<double>(video.fps)));
            c.keyint_min = c.gop_size;
            c.max_b_frames = 0;
            c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        },
        {{"preset", "veryfast"},
         {"tune", "zerolatency"},
         {"profile", "high"},
         {"x264-params", "nal-hrd=cbr:scenecut=0"}});
    if (!videoEncoder) return tl::unexpected(videoEncoder.error());

    const auto audio = audio_;
    auto audioEncoder = ffmpeg::openEncoder("aac", [&](AVCodecContext& c) {
        c.sample_rate = kSampleRate;
        c.sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&c.ch_layout, 2);
        c.bit_rate = audio.bitrate;
        c.time_base = AVRational{1, kSampleRate};
        c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    });
    if (!audioEncoder) return tl::unexpected(audioEncoder.error());

    videoEncoder_ = std::move(*videoEncoder);
    audioEncoder_ = std::move(*audioEncoder);
    return {};
}

tl::expected<AVStream*, std::string> FfmpegStreamTransport::addStream(
    const AVCodecContext& encoder) {
    AVStream* stream = avformat_new_stream(output_.get(), nullptr);
    if (!stream) return tl::unexpected(std::string("Cannot add a stream"));
    if (int rc = avcodec_parameters_from_context(stream->codecpar, &encoder); rc < 0) {
        return tl::unexpected("Cannot describe a stream: " + ffmpeg::errorText(rc));
    }
    stream->time_base = encoder.time_base;
    return stream;
}

tl::expected<void, std::string> FfmpegStreamTransport::connectAndPublish(
    const std::string& url, const std::string& streamName) {
    std::lock_guard guard(lock_);
    closeLocked();
    if (interrupted_) return tl::unexpected(std::string("Cancelled"));
    streamName_ = streamName;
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

    AVDictionary* rawOptions = nullptr;
    const auto timeout = std::to_string(std::llround(options_.ioTimeoutSeconds * 1e6));
    av_dict_set(&rawOptions, "rw_timeout", timeout.c_str(), 0);
    av_dict_set(&rawOptions, "rtmp_playpath", streamName.c_str(), 0);
    av_dict_set(&rawOptions, "rtmp_live", "live", 0);
    av_dict_set(&rawOptions, "tls_verify", "1", 0);
    av_dict_set(&rawOptions, "ca_file", options_.caFile.c_str(), 0);
    const int opened = avio_open2(&output_->pb, url.c_str(), AVIO_FLAG_WRITE,
                                  &output_->interrupt_callback, &rawOptions);
    std::unique_ptr<AVDictionary, DictionaryDeleter> leftover(rawOptions);
    if (opened < 0) {
        auto failure = describe("Cannot connect", opened);
        output_.reset();
        return tl::unexpected(failure);
    }

    if (auto encoders = openEncoders(); !encoders) {
        output_.reset();
        return tl::unexpected(encoders.error());
    }
    auto videoStream = addStream(*videoEncoder_);
    auto audioStream = videoStream ? addStream(*audioEncoder_) : videoStream;
    if (!videoStream || !audioStream) {
        auto failure = !videoStream ? videoStream.error() : audioStream.error();
        output_.reset();
        return tl::unexpected(failure);
    }
    videoStream_ = *videoStream;
    videoStream_->avg_frame_rate = videoEncoder_->framerate;
    audioStream_ = *audioStream;
    if (int rc = avformat_write_header(output_.get(), nullptr); rc < 0) {
        auto failure = describe("Cannot start the stream", rc);
        output_.reset();
        return tl::unexpected(failure);
    }
    converter_ = std::make_unique<ffmpeg::BgraFrameConverter>(
        video_.width, video_.height, AV_PIX_FMT_YUV420P,
        video_.scaling == StreamScaling::letterbox ? ffmpeg::ScaleMode::letterbox
                                                   : ffmpeg::ScaleMode::trim);
    audioFrames_ =
        std::make_unique<ffmpeg::PlanarAudioFrames>(2, kSampleRate, audioEncoder_->frame_size);
    baseTime_.reset();
    lastVideoPts_ = -1;
    recentVideoPts_.clear();
    failed_ = false;
    open_ = true;
    return {};
}

bool FfmpegStreamTransport::claimBaseTime(double time) {
    if (!baseTime_) baseTime_ = time;
    return time >= *baseTime_;
}

void FfmpegStreamTransport::encodeAndWrite(AVCodecContext& encoder, AVStream& stream,
                                           AVFrame* frame) {
    if (int rc = avcodec_send_frame(&encoder, frame); rc < 0 && rc != AVERROR_EOF) {
        qCWarning(lcOutputs) << "Stream encoder failed:" << ffmpeg::errorText(rc).c_str();
        return;
    }
    while (avcodec_receive_packet(&encoder, packet_.get()) == 0) {
        av_packet_rescale_ts(packet_.get(), encoder.time_base, stream.time_base);
        packet_->stream_index = stream.index;
        const int rc = av_interleaved_write_frame(output_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (rc < 0) {
            if (!failed_.exchange(true)) {
                qCInfo(lcOutputs) << "Stream write failed:" << describe("Write", rc).c_str();
            }
            return;
        }
    }
    if (output_->pb) bytesSent_ = bytesBeforeAttempt_ + avio_tell(output_->pb);
}

void FfmpegStreamTransport::countVideoFrame(std::int64_t ptsMilliseconds) {
    recentVideoPts_.push_back(ptsMilliseconds);
    while (!recentVideoPts_.empty() && recentVideoPts_.front() <= ptsMilliseconds - 1000) {
        recentVideoPts_.pop_front();
    }
    currentFPS_ = static_cast<std::int64_t>(recentVideoPts_.size());
}

void FfmpegStreamTransport::appendVideo(const Frame& frame) {
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard || !open_ || failed_ || !frame.pixelBuffer) return;
    ffmpeg::FfmpegLogCapture::Scope scope(log_);
    if (!claimBaseTime(frame.presentationTime)) return;
    const auto pts =
        std::llround((frame.presentationTime - *baseTime_ + kTimestampLeadSeconds) * 1000.0);
    if (pts <= lastVideoPts_) return;

    const PixelBuffer& picture = *frame.pixelBuffer;
    picture.waitUntilReady();
    auto converted = converter_->convert(picture.data(), picture.bytesPerRow(), picture.width(),
                                         picture.height());
    if (!converted) {
        qCWarning(lcOutputs) << "Cannot convert a stream frame:" << converted.error().c_str();
        return;
    }
    (*converted)->pts = pts;
    lastVideoPts_ = pts;
    encodeAndWrite(*videoEncoder_, *videoStream_, converted->get());
    countVideoFrame(pts);
}

void FfmpegStreamTransport::appendAudio(const AudioChunk& chunk) {
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard || !open_ || failed_ || !chunk.buffer) return;
    const PcmBuffer& buffer = *chunk.buffer;
    const float* channels[2] = {buffer.floatChannel(0), buffer.floatChannel(1)};
    if (!channels[0] || !channels[1] || buffer.format().sampleRate != kSampleRate) return;
    ffmpeg::FfmpegLogCapture::Scope scope(log_);
    if (!claimBaseTime(chunk.when)) return;
    const auto firstSample =
        std::llround((chunk.when - *baseTime_ + kTimestampLeadSeconds) * kSampleRate);
    if (auto pushed =
            audioFrames_->push(channels, static_cast<int>(buffer.frameLength()), firstSample);
        !pushed) {
        return;
    }
    while (auto frame = audioFrames_->pop()) {
        encodeAndWrite(*audioEncoder_, *audioStream_, frame.get());
        if (failed_) return;
    }
}

void FfmpegStreamTransport::close() {
    std::lock_guard guard(lock_);
    closeLocked();
}

void FfmpegStreamTransport::closeLocked() {
    open_ = false;
    ffmpeg::FfmpegLogCapture::Scope scope(log_);
    if (output_) {
        if (!failed_ && !interrupted_ && videoStream_) av_write_trailer(output_.get());
        output_.reset();
    }
    bytesBeforeAttempt_ = bytesSent_.load();
    videoEncoder_.reset();
    audioEncoder_.reset();
    videoStream_ = nullptr;
    audioStream_ = nullptr;
    converter_.reset();
    audioFrames_.reset();
    currentFPS_ = 0;
}

}  // namespace qm
