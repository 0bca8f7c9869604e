#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/capture/VideoFrameConverter.h"

namespace qm {
namespace {

struct Yuv {
    std::uint8_t y, u, v;
};
constexpr Yuv kStudioRed{81, 90, 240};  // BT.601 limited range

struct BgraPicture {
    BgraPicture(int width, int height)
        : pixels(std::size_t(width) * height * 4 + 64, 0),
          view{pixels.data(), std::size_t(width) * 4, width, height} {}
    std::vector<std::uint8_t> pixels;
    BgraImageView view;
};

void expectEveryPixelNear(const BgraImageView& image, int b, int g, int r) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.row(y) + 4 * x;
            ASSERT_LE(std::abs(p[0] - b), 8) << x << "," << y;
            ASSERT_LE(std::abs(p[1] - g), 8) << x << "," << y;
            ASSERT_LE(std::abs(p[2] - r), 8) << x << "," << y;
            ASSERT_EQ(p[3], 255);
        }
    }
}

std::vector<std::uint8_t> yuyv(int width, int height, Yuv colour) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 2);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = bytes[i + 2] = colour.y;
        bytes[i + 1] = colour.u;
        bytes[i + 3] = colour.v;
    }
    return bytes;
}

std::vector<std::uint8_t> nv12(int width, int height, Yuv colour) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 3 / 2, colour.y);
    for (std::size_t i = std::size_t(width) * height; i < bytes.size(); i += 2) {
        bytes[i] = colour.u;
        bytes[i + 1] = colour.v;
    }
    return bytes;
}

// A solid red JPEG made with FFmpeg's own encoder.
std::vector<std::uint8_t> redJpeg(int width, int height) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    ffmpeg::CodecContextPtr encoder(avcodec_alloc_context3(codec));
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->time_base = {1, 30};
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0) return {};
    ffmpeg::FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUVJ420P;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame.get(), 0);
    for (int y = 0; y < height; ++y) {
        memset(frame->data[0] + y * frame->linesize[0], 76, std::size_t(width));
    }
    for (int y = 0; y < height / 2; ++y) {
        memset(frame->data[1] + y * frame->linesize[1], 85, std::size_t(width / 2));
        memset(frame->data[2] + y * frame->linesize[2], 255, std::size_t(width / 2));
    }
    ffmpeg::PacketPtr packet(av_packet_alloc());
    avcodec_send_frame(encoder.get(), frame.get());
    if (avcodec_receive_packet(encoder.get(), packet.get()) < 0) return {};
    return {packet->data, packet->data + packet->size};
}

RawVideoFrame rawFrame(VideoPixelFormat format, int width, int height,
                       const std::vector<std::uint8_t>& bytes) {
    RawVideoFrame frame;
    frame.pixelFormat = format;
    frame.width = width;
    frame.height = height;
    frame.bytesPerLine = format == VideoPixelFormat::yuyv   ? std::size_t(width) * 2
                         : format == VideoPixelFormat::nv12 ? std::size_t(width)
                                                            : 0;
    frame.data = bytes.data();
    frame.size = bytes.size();
    return frame;
}

TEST(VideoFrameConverter, TurnsEveryCameraFormatIntoBgraAtTheTargetSize) {
    struct Case {
        const char* name;
        VideoPixelFormat format;
        std::vector<std::uint8_t> bytes;
        int targetWidth, targetHeight;
    };
    const std::vector<Case> cases = {
        {"YUYV at its own size", VideoPixelFormat::yuyv, yuyv(64, 48, kStudioRed), 64, 48},
        {"NV12 at its own size", VideoPixelFormat::nv12, nv12(64, 48, kStudioRed), 64, 48},
        {"MJPEG at its own size", VideoPixelFormat::mjpeg, redJpeg(64, 48), 64, 48},
        {"YUYV scaled down", VideoPixelFormat::yuyv, yuyv(64, 48, kStudioRed), 32, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        VideoFrameConverter converter;
        BgraPicture target(c.targetWidth, c.targetHeight);
        auto converted = converter.convert(rawFrame(c.format, 64, 48, c.bytes), target.view);
        ASSERT_TRUE(converted) << converted.error();
        expectEveryPixelNear(target.view, 0, 0, 255);
    }
}

TEST(VideoFrameConverter, RefusesDamagedPicturesWithoutTouchingMemoryBeyondThem) {
    auto shortYuyv = yuyv(64, 47, kStudioRed);  // one row missing
    auto shortNv12 = nv12(64, 48, kStudioRed);
    shortNv12.resize(64 * 48);                     // no chroma plane
    std::vector<std::uint8_t> garbage(500, 0x5a);  // not a JPEG
    auto cutJpeg = redJpeg(64, 48);
    cutJpeg.resize(cutJpeg.size() / 3);
    struct Case {
        const char* name;
        VideoPixelFormat format;
        const std::vector<std::uint8_t>& bytes;
        bool mayDecodePartially;
    };
    const std::vector<Case> cases = {
        {"truncated YUYV", VideoPixelFormat::yuyv, shortYuyv, false},
        {"NV12 without chroma", VideoPixelFormat::nv12, shortNv12, false},
        {"bytes that are not a JPEG", VideoPixelFormat::mjpeg, garbage, false},
        // libavcodec conceals a cut-off JPEG; either outcome is fine as long as it is safe.
        {"a JPEG cut short", VideoPixelFormat::mjpeg, cutJpeg, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFrameConverter converter;
        BgraPicture target(64, 48);
        auto converted = converter.convert(rawFrame(c.format, 64, 48, c.bytes), target.view);
        if (!c.mayDecodePartially) {
            ASSERT_FALSE(converted);
            EXPECT_FALSE(converted.error().empty());
        }
    }
}

}  // namespace
}  // namespace qm
