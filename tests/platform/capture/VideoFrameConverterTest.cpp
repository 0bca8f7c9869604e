/*
 * Feeds the converter synthetic YUYV, NV12 and MJPEG pictures and compares the BGRA result with
 * the colour they were built from. Small builders make the bytes, and rawFrame wraps them in a
 * frame that points at them without owning them. Other tests place the bytes directly before an
 * unreadable page, so that a read past the end crashes the test instead of passing unnoticed. The
 * rest checks that damaged input is refused with a message and that repeated decoder complaints do
 * not flood the log.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/capture/VideoFrameConverter.h"

namespace qm {
namespace {

struct Yuv {
    std::uint8_t y, u, v;
};
// Pure red in limited range: Y = 16 + 65 = 81, U = 128 - 38 = 90 and V = 128 + 112 = 240, so a
// right conversion gives B 0, G 0, R 255.
constexpr Yuv kStudioRed{81, 90, 240};  // BT.601 limited range

struct BgraPicture {
    // The 64 bytes after the last row give vector code that writes a little too far some room
    // inside the buffer. All bytes start at 0, so an alpha of 255 shows that a pixel was really
    // written.
    BgraPicture(int width, int height)
        : pixels(std::size_t(width) * height * 4 + 64, 0),
          view{pixels.data(), std::size_t(width) * 4, width, height} {}
    std::vector<std::uint8_t> pixels;
    BgraImageView view;
};

// The tolerance of 8 absorbs rounding and JPEG loss, while alpha has to be exact. A failed ASSERT
// leaves this function at the first bad pixel, but the calling test goes on.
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

// Four bytes Y U Y V hold two pixels that share their chroma, so width must be even. 64x48 gives
// 64 * 48 * 2 = 6144 bytes.
std::vector<std::uint8_t> yuyv(int width, int height, Yuv colour) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 2);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = bytes[i + 2] = colour.y;
        bytes[i + 1] = colour.u;
        bytes[i + 3] = colour.v;
    }
    return bytes;
}

// A full-size luma plane is followed by U V pairs, one for each 2x2 block, so both sizes must be
// even. 64x48 gives 3072 luma and 1536 chroma bytes.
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
    // An encoder that cannot be opened or yields no packet makes the result empty, which callers
    // can test for.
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
    // Filled row by row, because linesize may be larger than the width. The values are full-range
    // red, as JPEG uses it: Y = 0.299 * 255 = 76, U = 128 - 43 = 85 and V = 255, unlike the
    // limited-range kStudioRed.
    for (int y = 0; y < height; ++y) {
        memset(frame->data[0] + y * frame->linesize[0], 76, std::size_t(width));
    }
    for (int y = 0; y < height / 2; ++y) {
        memset(frame->data[1] + y * frame->linesize[1], 85, std::size_t(width / 2));
        memset(frame->data[2] + y * frame->linesize[2], 255, std::size_t(width / 2));
    }
    ffmpeg::PacketPtr packet(av_packet_alloc());
    // Every MJPEG picture is coded on its own, so one frame in gives one packet out without
    // draining the encoder.
    avcodec_send_frame(encoder.get(), frame.get());
    if (avcodec_receive_packet(encoder.get(), packet.get()) < 0) return {};
    return {packet->data, packet->data + packet->size};
}

// The frame keeps a pointer into bytes, so the vector must outlive it. MJPEG has no fixed line
// length and gets 0.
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
        // Catches a JPEG that could not be made, before it looks like a fault of the converter.
        ASSERT_FALSE(c.bytes.empty());
        VideoFrameConverter converter;
        BgraPicture target(c.targetWidth, c.targetHeight);
        auto converted = converter.convert(rawFrame(c.format, 64, 48, c.bytes), target.view);
        ASSERT_TRUE(converted) << converted.error();
        expectEveryPixelNear(target.view, 0, 0, 255);
    }
}

// Bytes that end right at an unreadable page, so a read past them ends the test.
class GuardedBytes {
  public:
    // Rounds the size up to whole pages and adds one page that is then made unreadable. With
    // 4096-byte pages and a size of 5000, 8192 + 4096 = 12288 bytes are mapped and data() starts
    // at 12288 - 4096 - 5000 = 3192, so the last byte lies just before the unreadable page at
    // 8192.
    explicit GuardedBytes(std::size_t size) : size_(size) {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        mappedSize_ = (size + page - 1) / page * page + page;
        mapped_ = static_cast<std::uint8_t*>(::mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE,
                                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::mprotect(mapped_ + mappedSize_ - page, page, PROT_NONE);
        std::memset(data(), 128, size);
    }
    ~GuardedBytes() { ::munmap(mapped_, mappedSize_); }
    std::uint8_t* data() const { return mapped_ + mappedSize_ - ::sysconf(_SC_PAGESIZE) - size_; }
    std::size_t size() const { return size_; }

  private:
    std::size_t size_, mappedSize_;
    std::uint8_t* mapped_;
};

// Chroma is rounded up for odd sizes. NV12 of height 3 needs 3 + 2 lines of 64 bytes, 320 in all,
// but 64 * 3 * 3 / 2 is 288. A width of 63 needs 32 pixel pairs, which take 64 bytes per line in
// NV12 and 128 in YUYV.
TEST(VideoFrameConverter, OddSizesNeedWholePixelPairsAndEveryChromaLine) {
    struct Case {
        const char* name;
        VideoPixelFormat format;
        int width, height;
        std::size_t bytesPerLine, size;
        bool fits;
    };
    // Each refused case is as large as an earlier, looser check let through.
    const Case cases[] = {
        {"NV12 of height 3", VideoPixelFormat::nv12, 64, 3, 64, 64 * 3 * 3 / 2, false},
        {"NV12 of height 47", VideoPixelFormat::nv12, 64, 47, 64, 64 * 47 * 3 / 2, false},
        {"NV12 of height 47, whole", VideoPixelFormat::nv12, 64, 47, 64, 64 * (47 + 24), true},
        {"NV12 of width 63 in 63-byte lines", VideoPixelFormat::nv12, 63, 48, 63, 63 * 72, false},
        {"NV12 of width 63 in 64-byte lines", VideoPixelFormat::nv12, 63, 48, 64, 64 * 72, true},
        {"YUYV of width 63", VideoPixelFormat::yuyv, 63, 48, 126, 126 * 48, false},
        {"YUYV of width 63 in padded lines", VideoPixelFormat::yuyv, 63, 48, 128, 128 * 48, true},
        {"NV12 of 1x1", VideoPixelFormat::nv12, 1, 1, 1, 1, false},
        {"YUYV of 1x1", VideoPixelFormat::yuyv, 1, 1, 2, 2, false},
        {"no lines", VideoPixelFormat::nv12, 64, 48, 0, 64 * 72, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Allocated at exactly the case's size, so if the converter accepted a picture that is too
        // small, its read would hit the unreadable page.
        GuardedBytes bytes(c.size);
        RawVideoFrame frame;
        frame.pixelFormat = c.format;
        frame.width = c.width;
        frame.height = c.height;
        frame.bytesPerLine = c.bytesPerLine;
        frame.data = bytes.data();
        frame.size = bytes.size();
        VideoFrameConverter converter;
        BgraPicture target(64, 48);
        const auto converted = converter.convert(frame, target.view);
        EXPECT_EQ(bool(converted), c.fits);
        if (!converted) {
            EXPECT_EQ(converted.error(), "The camera delivered a truncated picture.");
        }
    }
}

// The scaler's vector loops read past the end of lines whose width is not a multiple of 16
// pixels: a frame that ends at an unreadable page is converted from a padded copy, and one whose
// buffer leaves the room after it directly.
TEST(VideoFrameConverter, FramesEndingAtAnUnreadablePageConvertAtEveryWidth) {
    struct Shape {
        int width, height;
    };
    std::vector<Shape> shapes;
    // Widths 1 to 80 give every remainder modulo 16 five times, and the odd height of 9 makes NV12
    // round its chroma lines up to 5. The larger 424x240 has such a remainder too: 424 = 26 * 16 +
    // 8.
    for (int width = 1; width <= 80; ++width) shapes.push_back({width, 9});
    shapes.push_back({424, 240});
    for (const auto format : {VideoPixelFormat::yuyv, VideoPixelFormat::nv12}) {
        for (const auto shape : shapes) {
            // Width 5 makes 3 pairs: 12 bytes per line in YUYV, 6 in NV12. With height 9 YUYV has
            // 9 lines and NV12 9 + 5 = 14, so the sizes are 108 and 84 bytes.
            const std::size_t pairs = (std::size_t(shape.width) + 1) / 2;
            const bool yuyv = format == VideoPixelFormat::yuyv;
            const std::size_t bytesPerLine = yuyv ? pairs * 4 : pairs * 2;
            const std::size_t lines = yuyv ? shape.height : shape.height + (shape.height + 1) / 2;
            const std::size_t size = bytesPerLine * lines;
            for (const std::size_t room : {std::size_t(0), VideoFrameConverter::kScalerReadAhead}) {
                // Each picture is converted once at its own size and once to 64x36, so that both
                // plain conversion and scaling are run.
                for (const auto target : {Shape{shape.width, shape.height}, Shape{64, 36}}) {
                    SCOPED_TRACE(testing::Message()
                                 << (yuyv ? "YUYV " : "NV12 ") << shape.width << "x" << shape.height
                                 << " with " << room << " bytes after it, to " << target.width
                                 << "x" << target.height);
                    GuardedBytes bytes(size + room);  // grey: every byte 128
                    RawVideoFrame frame;
                    frame.pixelFormat = format;
                    frame.width = shape.width;
                    frame.height = shape.height;
                    frame.bytesPerLine = bytesPerLine;
                    frame.data = bytes.data();
                    frame.size = size;
                    // Tells the converter how far it may read, which can be further than the
                    // picture in size goes. With a room of 0 both end at the unreadable page.
                    frame.readable = size + room;
                    VideoFrameConverter converter;
                    BgraPicture picture(target.width, target.height);
                    const auto converted = converter.convert(frame, picture.view);
                    ASSERT_TRUE(converted) << converted.error();
                    // Limited-range luma 128 becomes (128 - 16) * 255 / 219 = 130, and chroma 128
                    // adds no colour.
                    expectEveryPixelNear(picture.view, 130, 130, 130);
                }
            }
        }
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
        // A reference to one of the vectors above, which therefore have to outlive the cases.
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
        // The frame claims 64x48 whatever the bytes hold, so the converter has to find the
        // shortage itself.
        auto converted = converter.convert(rawFrame(c.format, 64, 48, c.bytes), target.view);
        if (!c.mayDecodePartially) {
            ASSERT_FALSE(converted);
            EXPECT_FALSE(converted.error().empty());
        }
    }
}

// Global because Qt takes the message handler as a plain function pointer, to which a lambda with
// captures does not convert.
std::atomic<int> ffmpegLogLines{0};

TEST(VideoFrameConverter, DecoderComplaintsReachTheErrorAndAFewLogLines) {
    // The handler replaces Qt's own output while it is installed: messages without "FFmpeg:" are
    // dropped, not counted.
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains("FFmpeg:")) ++ffmpegLogLines;
        });
    std::vector<std::uint8_t> garbage(500, 0x5a);
    VideoFrameConverter converter;
    BgraPicture target(64, 48);
    for (int i = 0; i < 30; ++i) {
        const auto converted =
            converter.convert(rawFrame(VideoPixelFormat::mjpeg, 64, 48, garbage), target.view);
        ASSERT_FALSE(converted);
        EXPECT_NE(converted.error().find("No JPEG data"), std::string::npos) << converted.error();
    }
    qInstallMessageHandler(previous);
    // Thirty refusals leave a single log line, while each returned error still carries the
    // decoder's text.
    EXPECT_EQ(ffmpegLogLines.load(), 1);
}

}  // namespace
}  // namespace qm
