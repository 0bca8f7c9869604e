/*
 * Makes real H.264 input for tests by drawing synthetic pictures, encoding them with libx264
 * through FFmpeg and cutting each encoded packet into NAL units. Every frame is sent and the
 * encoder drained at once, then a final flush collects what is left, so the result holds one list
 * of units per packet in output order. If the encoder cannot be opened, the running test is marked
 * as failed and the result is empty, so callers must cope with an empty stream.
 */
#include "H264TestStream.h"

#include <gtest/gtest.h>

#include "platform/codec/EncoderOpening.h"

namespace qm::test {
namespace {

// Splits Annex B bytes at their start codes.
std::vector<NalUnit> splitAnnexB(const std::uint8_t* data, std::size_t size) {
    std::vector<NalUnit> units;
    // The largest size_t stands for no start code seen yet; bytes before the first one are
    // skipped.
    std::size_t i = 0, start = std::size_t(-1);
    while (i + 3 <= size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start != std::size_t(-1)) {
                // The search matches the three-byte code, so the extra zero of a four-byte code is
                // still attached to the unit before it. In 67 42 00 00 00 01 68 the match is at
                // index 3, and trimming moves the end back to 2, leaving 67 42.
                std::size_t end = i;
                while (end > start && data[end - 1] == 0) --end;
                units.emplace_back(data + start, data + end);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    // The last unit has no start code after it and runs to the end of the data. A start code at
    // the very end adds no unit.
    if (start != std::size_t(-1) && start < size) units.emplace_back(data + start, data + size);
    return units;
}

}  // namespace

std::vector<std::vector<NalUnit>> encodeH264Stream(int width, int height, int frames,
                                                   const std::string& x264Params) {
    std::vector<std::pair<std::string, std::string>> options = {{"preset", "ultrafast"},
                                                                {"tune", "zerolatency"}};
    if (!x264Params.empty()) options.emplace_back("x264-params", x264Params);
    auto encoder = ffmpeg::openEncoder(
        "libx264",
        [&](AVCodecContext& c) {
            c.width = width;
            c.height = height;
            c.pix_fmt = AV_PIX_FMT_YUV420P;
            c.time_base = {1, 30};
            c.framerate = {30, 1};
            c.gop_size = 30;
            c.max_b_frames = 0;
        },
        options);
    if (!encoder) {
        ADD_FAILURE() << encoder.error();
        return {};
    }
    ffmpeg::FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    av_frame_get_buffer(frame.get(), 0);
    ffmpeg::PacketPtr packet(av_packet_alloc());
    std::vector<std::vector<NalUnit>> pictures;
    auto drain = [&] {
        // Any non-zero result ends the loop, whether the encoder wants more input or is fully
        // flushed.
        while (avcodec_receive_packet(encoder->get(), packet.get()) == 0) {
            pictures.push_back(splitAnnexB(packet->data, std::size_t(packet->size)));
            av_packet_unref(packet.get());
        }
    };
    for (int index = 0; index < frames; ++index) {
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame its own copy in that case before the pixels are overwritten.
        av_frame_make_writable(frame.get());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // A diagonal gradient that moves on by 8 per picture, so neighbouring pictures
                // differ. Values wrap at 256. Rows are addressed by linesize, which can be larger
                // than the width.
                frame->data[0][y * frame->linesize[0] + x] = std::uint8_t(x + y + index * 8);
            }
        }
        // Chroma planes have half the width and height in this pixel format, so even dimensions
        // are expected.
        for (int plane = 1; plane < 3; ++plane) {
            for (int y = 0; y < height / 2; ++y) {
                std::fill_n(frame->data[plane] + y * frame->linesize[plane], width / 2,
                            std::uint8_t(plane == 1 ? 90 : 200));
            }
        }
        frame->pts = index;
        avcodec_send_frame(encoder->get(), frame.get());
        drain();
    }
    // A null frame tells the encoder that input has ended, and the drain after it collects any
    // packets it still held.
    avcodec_send_frame(encoder->get(), nullptr);
    drain();
    return pictures;
}

}  // namespace qm::test
