/*
 * Writes test movies whose pictures carry their own frame number, and reads that number back from
 * a decoded picture. indexPicture draws the number as vertical bars and indexShownBy samples them,
 * so the two must agree on bar order and colours. One writer goes through MovieFileWriter; the
 * other drives FFmpeg directly to reach other containers, encoders and B-frames.
 */
#include "IndexedClip.h"

#include <cstdlib>
#include <future>

#include "outputs/MovieFileWriter.h"
#include "platform/codec/BgraFrameConverter.h"
#include "platform/codec/OutputContext.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace qm::test {

namespace {

// Eight bars tell 256 frames apart; frame 256 would show the same picture as frame 0.
constexpr int kBits = 8;

PixelBufferRef indexPicture(int index, int width, int height) {
    auto picture = PixelBuffer::create(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture->row(y);
        for (int x = 0; x < width; ++x) {
            // The highest bit is the leftmost bar. At width 320 a bar is 40 pixels wide, so index
            // 5 (00000101) sets the bars starting at x = 200 and x = 280.
            const bool set = (index >> (kBits - 1 - x * kBits / width)) & 1;
            row[x * 4 + 0] = set ? 20 : 230;
            row[x * 4 + 1] = set ? 220 : 40;
            row[x * 4 + 2] = set ? 230 : 20;
            row[x * 4 + 3] = 255;
        }
    }
    return picture;
}

}  // namespace

bool writeIndexedClip(const std::filesystem::path& path, IndexedClipShape shape) {
    MovieFileWriter::Settings settings;
    settings.video.encoderName = "libx264";
    settings.video.width = shape.width;
    settings.video.height = shape.height;
    // Widened before multiplying, so large shapes don't overflow int; 320 x 180 gives 460,800 bits
    // per second.
    settings.video.averageBitRate = std::int64_t{shape.width} * shape.height * 8;
    settings.video.expectedFrameRate = shape.frameRate;
    settings.video.maxKeyFrameInterval = shape.keyFrameInterval;
    settings.video.options = {{"preset", "ultrafast"}, {"x264-params", "scenecut=0"}};
    // Room for the whole clip, as the loop below appends without waiting for the encoder.
    settings.maxPendingFrames = shape.frames;
    auto writer = MovieFileWriter::create(path, settings);
    if (!writer) return false;
    for (int i = 0; i < shape.frames; ++i) {
        // Computed from the index each time, so rounding never adds up over the clip.
        const auto time = std::int64_t{i} * MovieFileWriter::videoTimeScale / shape.frameRate;
        if (!(*writer)->appendVideo(indexPicture(i, shape.width, shape.height), time)) {
            return false;
        }
    }
    std::promise<bool> written;
    (*writer)->finish([&](bool ok) { written.set_value(ok); });
    // Blocks until the callback has run, since it refers to the local promise. The loop after it
    // keeps the writer alive until it reports itself finished.
    const bool ok = written.get_future().get();
    while (!(*writer)->isFinished()) std::this_thread::yield();
    return ok;
}

namespace {

// The stream belongs to the output context, so it is a plain pointer and must not be freed here.
struct Encoding {
    ffmpeg::OutputContextPtr output;
    ffmpeg::CodecContextPtr encoder;
    AVStream* stream = nullptr;
};

bool openEncoding(Encoding& e, const std::filesystem::path& path, IndexedMovieFormat format,
                  IndexedClipShape shape) {
    const AVCodec* codec = avcodec_find_encoder_by_name(format.encoder);
    AVFormatContext* raw = nullptr;
    if (!codec || avformat_alloc_output_context2(&raw, nullptr, format.muxer, path.c_str()) < 0) {
        return false;
    }
    // Owned from here on, so the early returns below release it.
    e.output.reset(raw);
    e.stream = avformat_new_stream(raw, nullptr);
    e.encoder.reset(avcodec_alloc_context3(codec));
    if (!e.stream || !e.encoder) return false;
    AVCodecContext& c = *e.encoder;
    c.width = shape.width;
    c.height = shape.height;
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per frame, which lets writeIndexedMovie use the frame index as the time stamp.
    c.time_base = {1, shape.frameRate};
    c.framerate = {shape.frameRate, 1};
    c.gop_size = shape.keyFrameInterval;
    c.keyint_min = shape.keyFrameInterval;
    c.max_b_frames = format.bFrames;
    c.bit_rate = 2'000'000;
    if (raw->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Key frames only where the interval puts them, so that the tests know where they are.
    av_opt_set(c.priv_data, "x264-params", "scenecut=0", 0);
    // Each encoder knows only some of these options, so the results are ignored.
    av_opt_set_int(&c, "sc_threshold", 1'000'000'000, AV_OPT_SEARCH_CHILDREN);
    av_opt_set_int(c.priv_data, "auto-alt-ref", 0, 0);
    av_opt_set(c.priv_data, "deadline", "realtime", 0);
    if (avcodec_open2(&c, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(e.stream->codecpar, &c) < 0) {
        return false;
    }
    e.stream->time_base = c.time_base;
    // Side data must be in place before the header is written.
    if (format.displayRotation != 0) {
        auto* matrix = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(e.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
        if (!matrix) return false;
        av_display_rotation_set(matrix, format.displayRotation);
    }
    // Muxers flagged NOFILE do their own input and output and need no opened file.
    if (!(raw->oformat->flags & AVFMT_NOFILE) &&
        avio_open(&raw->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        return false;
    }
    AVDictionary* options = nullptr;
    av_dict_parse_string(&options, format.muxerOptions, "=", ":", 0);
    const int written = avformat_write_header(raw, &options);
    // Writing the header leaves unrecognised options in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    return written >= 0;
}

// Sends one frame, then writes every packet that is ready. EAGAIN means the encoder wants more
// input, which is normal while B-frames are held back. A null frame starts the flush, which ends
// with EOF.
bool writePackets(Encoding& e, const AVFrame* frame) {
    if (avcodec_send_frame(e.encoder.get(), frame) < 0) return false;
    ffmpeg::PacketPtr packet(av_packet_alloc());
    for (;;) {
        const int received = avcodec_receive_packet(e.encoder.get(), packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) return false;
        // The muxer may replace the stream's time base when writing the header. In MPEG-TS it is
        // 1/90000, so at 30 frames per second tick 1 becomes 3000.
        av_packet_rescale_ts(packet.get(), e.encoder->time_base, e.stream->time_base);
        packet->stream_index = e.stream->index;
        if (av_interleaved_write_frame(e.output.get(), packet.get()) < 0) return false;
    }
}

}  // namespace

bool writeIndexedMovie(const std::filesystem::path& path, IndexedMovieFormat format,
                       IndexedClipShape shape) {
    Encoding e;
    if (!openEncoding(e, path, format, shape)) return false;
    ffmpeg::BgraFrameConverter converter(shape.width, shape.height, AV_PIX_FMT_YUV420P);
    for (int i = 0; i < shape.frames; ++i) {
        const auto picture = indexPicture(i, shape.width, shape.height);
        auto frame =
            converter.convert(picture->data(), picture->bytesPerRow(), shape.width, shape.height);
        if (!frame) return false;
        (*frame)->pts = i;
        (*frame)->pict_type =
            i % shape.keyFrameInterval == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (!writePackets(e, frame->get())) return false;
    }
    // The flush must come before the trailer, or the pictures still held by the encoder would be
    // missing.
    return writePackets(e, nullptr) && av_write_trailer(e.output.get()) >= 0;
}

int indexShownBy(const PixelBuffer& picture) {
    int index = 0;
    const std::uint8_t* row = picture.row(picture.height() / 2);
    for (int bit = 0; bit < kBits; ++bit) {
        // The middle of each bar, away from edges blurred by compression: at width 320, x = 20, 60
        // and so on to 300.
        const int x = (2 * bit + 1) * picture.width() / (2 * kBits);
        const int blue = row[x * 4 + 0];
        const int red = row[x * 4 + 2];
        // Drawn bars differ by 210 between red and blue, so 100 leaves room for coding loss while
        // grey or mixed colours are rejected.
        if (std::abs(red - blue) < 100) return -1;
        index = index * 2 + (red > blue ? 1 : 0);
    }
    return index;
}

}  // namespace qm::test
