/*
 * Opens a media file through FFmpeg, follows one video stream and turns its packets into timed
 * pictures and then into BGRA bytes. Opening builds the demuxer and decoder first and passes them
 * to the constructor, which derives length, frame duration and rotation from the stream. Decoding
 * pulls from the decoder and reads another packet only when it asks for one. Both seeks end in the
 * same reset, so decoder contents, end flag and last picture time never outlive a jump. Conversion
 * is independent of the read position and keeps one scaler for as long as sizes and pixel format
 * stay the same.
 */
#include "platform/codec/MovieDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include "platform/codec/CodecThreadPolicy.h"

namespace qm::ffmpeg {

namespace {

// Returning the bare unexpected lets one helper serve methods whose expected value types differ.
tl::unexpected<std::string> failure(int code) { return tl::unexpected(errorText(code)); }

}  // namespace

tl::expected<std::unique_ptr<MovieDecoder>, std::string> MovieDecoder::open(
    const std::string& path) {
    AVFormatContext* rawInput = nullptr;
    if (int rc = avformat_open_input(&rawInput, path.c_str(), nullptr, nullptr); rc < 0) {
        return failure(rc);
    }
    // Ownership is taken only here because avformat_open_input frees the context itself when it
    // fails.
    InputContextPtr input(rawInput);
    if (int rc = avformat_find_stream_info(input.get(), nullptr); rc < 0) return failure(rc);
    const AVCodec* decoder = nullptr;
    // The two -1 arguments ask for no particular stream and no related one. The result is either a
    // stream index or a negative error code, so it can be passed on as the failure.
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0) return failure(stream);
    // The demuxer may drop packets of discarded streams, which saves reading audio and other
    // tracks. The decode loop still compares stream indexes.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != stream) input->streams[i]->discard = AVDISCARD_ALL;
    }
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec) return failure(AVERROR(ENOMEM));
    if (int rc = avcodec_parameters_to_context(codec.get(), input->streams[stream]->codecpar);
        rc < 0) {
        return failure(rc);
    }
    // Zero lets FFmpeg choose the number of threads. It must be set before avcodec_open2, which
    // sets up the threading.
    codec->thread_count = 0;
    if (int rc = avcodec_open2(codec.get(), decoder, nullptr); rc < 0) return failure(rc);
    return std::unique_ptr<MovieDecoder>(
        new MovieDecoder(std::move(input), stream, std::move(codec)));
}

MovieDecoder::MovieDecoder(InputContextPtr input, int streamIndex, CodecContextPtr codec)
    : input_(std::move(input)),
      streamIndex_(streamIndex),
      codec_(std::move(codec)),
      packet_(av_packet_alloc()) {
    const AVStream& stream = *input_->streams[streamIndex_];
    // Without a start time the offset stays 0 and time stamps are taken as they are.
    if (stream.start_time != AV_NOPTS_VALUE) startTime_ = stream.start_time;
    if (stream.duration > 0) {
        duration_ = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    } else if (input_->duration > 0) {
        // The container's length counts in AV_TIME_BASE units, not the stream's time base:
        // 12,500,000 becomes 12.5 seconds.
        duration_ = static_cast<double>(input_->duration) / AV_TIME_BASE;
    } else {
        duration_ = std::numeric_limits<double>::quiet_NaN();
    }
    // The average rate is preferred, with r_frame_rate as the fallback. A rate of 30000/1001 is
    // inverted to 1001/30000, about 0.0334 s; if neither is usable, the default of 1/30 s stays.
    const AVRational rate =
        stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    if (rate.num > 0 && rate.den > 0) frameDuration_ = av_q2d(av_inv_q(rate));
    std::size_t matrixSize = 0;
    const auto* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
    if (matrix && matrixSize >= 9 * sizeof(std::int32_t)) {
        // The matrix turns counter-clockwise; pictures are shown turned the other way.
        const double turn = -av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
        // The angle is NaN for a matrix that cannot be inverted to a rotation, and rounding NaN
        // gives no meaningful integer, so the rotation then stays 0.
        if (std::isfinite(turn)) {
            const long quarters = std::lround(turn / 90);
            // C++ remainders keep the sign, so 4 is added before the second modulo. A turn of -90
            // gives quarters -1, then 3, then 270 degrees; odd angles snap to the nearest quarter.
            rotationDegrees_ = static_cast<int>(((quarters % 4) + 4) % 4) * 90;
        }
    }
}

MovieDecoder::~MovieDecoder() = default;

// Subtracting the start makes the first time stamp zero: with a time base of 1/600 and a start of
// 1200, time stamp 1500 is 0.5 s.
double MovieDecoder::secondsOf(std::int64_t timestamp) const {
    return static_cast<double>(timestamp - startTime_) *
           av_q2d(input_->streams[streamIndex_]->time_base);
}

tl::expected<void, std::string> MovieDecoder::seekBefore(double seconds) {
    const AVRational base = input_->streams[streamIndex_]->time_base;
    // The inverse of secondsOf, with negative times clamped to the start. Rounding down keeps the
    // target from passing the requested time: at base 1/1000 and start 200, 1.0005 s becomes 1000
    // ticks and target 1200.
    const auto target =
        startTime_ + static_cast<std::int64_t>(std::floor(std::max(seconds, 0.0) / av_q2d(base)));
    return decodeAfterSeek(av_seek_frame(input_.get(), streamIndex_, target, AVSEEK_FLAG_BACKWARD));
}

tl::expected<void, std::string> MovieDecoder::seekToStart() {
    // Streams without an index (MPEG program and transport streams) are searched by time
    // stamps, which can land past the first key frame; their data is read again from its first
    // byte instead.
    const int flags = input_->iformat->flags;
    // Byte seeking is used only for formats that allow time stamp jumps and do not forbid it; the
    // rest seek to time 0.
    if (!(flags & AVFMT_TS_DISCONT) || (flags & AVFMT_NO_BYTE_SEEK)) return seekBefore(0);
    return decodeAfterSeek(av_seek_frame(input_.get(), -1, 0, AVSEEK_FLAG_BYTE));
}

tl::expected<void, std::string> MovieDecoder::decodeAfterSeek(int seekResult) {
    // The flush runs even when the seek failed, so no picture from before the attempt is returned
    // later. It also lets a decoder that was drained at the end accept packets again.
    avcodec_flush_buffers(codec_.get());
    flushed_ = false;
    // NaN plus a frame duration is still NaN, so an unstamped first picture stays unplaced.
    lastTime_ = std::numeric_limits<double>::quiet_NaN();
    if (seekResult < 0) return failure(seekResult);
    return {};
}

tl::expected<std::optional<MovieDecoder::Picture>, std::string> MovieDecoder::decodeNext() {
    FramePtr frame(av_frame_alloc());
    if (!frame) return failure(AVERROR(ENOMEM));
    for (;;) {
        // Finished pictures are taken out before more input is read, since one packet may yield
        // none or several.
        const int received = avcodec_receive_frame(codec_.get(), frame.get());
        if (received == 0) {
            const std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                         ? frame->best_effort_timestamp
                                         : frame->pts;
            // Program streams leave the time of some pictures out: such a picture follows the
            // one before it, and is not placed at all when it comes first after a seek.
            lastTime_ = pts != AV_NOPTS_VALUE ? secondsOf(pts) : lastTime_ + frameDuration_;
            return Picture{lastTime_, std::move(frame)};
        }
        if (received == AVERROR_EOF) return std::nullopt;
        if (received != AVERROR(EAGAIN)) return failure(received);
        // Once the decoder has been told of the end, a request for more input can only mean that
        // nothing is left.
        if (flushed_) return std::nullopt;
        const int read = av_read_frame(input_.get(), packet_.get());
        if (read == AVERROR_EOF) {
            flushed_ = true;
            // A null packet starts draining: pictures held back for reordering come out on the
            // following rounds.
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (read < 0) return failure(read);
        if (packet_->stream_index == streamIndex_) {
            const int sent = avcodec_send_packet(codec_.get(), packet_.get());
            // A damaged packet is skipped; the decoder picks up at the next good one.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet_.get());
                return failure(sent);
            }
        }
        // Each packet read holds a reference that must be released, whether it went to the decoder
        // or belonged to another stream.
        av_packet_unref(packet_.get());
    }
}

tl::expected<void, std::string> MovieDecoder::convert(const Picture& picture, std::uint8_t* bgra,
                                                      std::size_t bytesPerRow) {
    return convert(picture, bgra, bytesPerRow, picture.frame->width, picture.frame->height);
}

tl::expected<void, std::string> MovieDecoder::convert(const Picture& picture, std::uint8_t* bgra,
                                                      std::size_t bytesPerRow, int width,
                                                      int height) {
    const AVFrame& source = *picture.frame;
    // Setting up a scaler is costly, so it is rebuilt only when a source size, source format or
    // target size differs from the last call.
    if (!scaler_ || scalerWidth_ != source.width || scalerHeight_ != source.height ||
        scalerFormat_ != source.format || scalerTargetWidth_ != width ||
        scalerTargetHeight_ != height) {
        SwsContext* context = sws_alloc_context();
        if (!context) return failure(AVERROR(ENOMEM));
        av_opt_set_int(context, "srcw", source.width, 0);
        av_opt_set_int(context, "srch", source.height, 0);
        av_opt_set_int(context, "src_format", source.format, 0);
        av_opt_set_int(context, "dstw", width, 0);
        av_opt_set_int(context, "dsth", height, 0);
        av_opt_set_int(context, "dst_format", AV_PIX_FMT_BGRA, 0);
        av_opt_set_int(context, "sws_flags", SWS_BILINEAR, 0);
        // The thread count, like the other options, takes effect only if set before
        // sws_init_context.
        av_opt_set_int(context, "threads", CodecThreadPolicy::scalerThreads(), 0);
        if (int rc = sws_init_context(context, nullptr, nullptr); rc < 0) {
            sws_freeContext(context);
            return failure(rc);
        }
        // The old scaler and its recorded sizes are replaced only after the new one initialised,
        // so they still match each other after a failure.
        scaler_.reset(context);
        scalerWidth_ = source.width;
        scalerHeight_ = source.height;
        scalerFormat_ = source.format;
        scalerTargetWidth_ = width;
        scalerTargetHeight_ = height;
    }
    // sws_scale_frame runs the slice threads; the target is a view over the caller's bytes.
    FramePtr target(av_frame_alloc());
    if (!target) return failure(AVERROR(ENOMEM));
    // The buffer wraps the caller's memory with a deleter that does nothing, so releasing the
    // frame leaves those bytes alone. They must span bytesPerRow × height: 7680 × 1080 is
    // 8,294,400 bytes.
    target->buf[0] = av_buffer_create(
        bgra, bytesPerRow * static_cast<std::size_t>(height), [](void*, std::uint8_t*) {}, nullptr,
        0);
    if (!target->buf[0]) return failure(AVERROR(ENOMEM));
    target->data[0] = bgra;
    target->linesize[0] = static_cast<int>(bytesPerRow);
    target->format = AV_PIX_FMT_BGRA;
    target->width = width;
    target->height = height;
    if (int rc = sws_scale_frame(scaler_.get(), target.get(), &source); rc < 0) return failure(rc);
    return {};
}

}  // namespace qm::ffmpeg
