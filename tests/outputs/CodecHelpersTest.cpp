#include <gtest/gtest.h>

#include <vector>

#include "platform/codec/BgraFrameConverter.h"
#include "platform/codec/PlanarAudioFrames.h"

namespace qm {
namespace {

// A BGRA picture whose left quarter is white and the rest mid grey.
std::vector<std::uint8_t> pictureWithWhiteLeftQuarter(int width, int height) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = x < width / 4 ? 255 : 128;
            auto* p = &bytes[static_cast<std::size_t>((y * width + x) * 4)];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return bytes;
}

int luma(const AVFrame& frame, int x, int y) { return frame.data[0][y * frame.linesize[0] + x]; }

TEST(BgraFrameConverter, LetterboxKeepsTheWholePictureAndTrimCutsTheSides) {
    const auto wide = pictureWithWhiteLeftQuarter(200, 100);

    ffmpeg::BgraFrameConverter letterbox(100, 100, AV_PIX_FMT_YUV420P,
                                         ffmpeg::ScaleMode::letterbox);
    auto boxed = letterbox.convert(wide.data(), 200 * 4, 200, 100);
    ASSERT_TRUE(boxed) << boxed.error();
    EXPECT_LE(luma(**boxed, 50, 5), 20) << "bar above";
    EXPECT_LE(luma(**boxed, 50, 95), 20) << "bar below";
    EXPECT_GE(luma(**boxed, 5, 50), 220) << "white quarter kept";
    EXPECT_NEAR(luma(**boxed, 80, 50), 126, 8);

    ffmpeg::BgraFrameConverter trim(100, 100, AV_PIX_FMT_YUV420P, ffmpeg::ScaleMode::trim);
    auto trimmed = trim.convert(wide.data(), 200 * 4, 200, 100);
    ASSERT_TRUE(trimmed) << trimmed.error();
    EXPECT_NEAR(luma(**trimmed, 2, 2), 126, 8) << "the white quarter is cut away";
    EXPECT_NEAR(luma(**trimmed, 97, 97), 126, 8);

    // A new input size rebuilds the scaler; the same proportions fill the output.
    const auto square = pictureWithWhiteLeftQuarter(64, 64);
    auto filled = letterbox.convert(square.data(), 64 * 4, 64, 64);
    ASSERT_TRUE(filled);
    EXPECT_GE(luma(**filled, 5, 2), 220);
    EXPECT_FALSE(letterbox.convert(nullptr, 0, 0, 0));
}

TEST(PlanarAudioFrames, RechunksBlocksIntoEncoderFramesWithSamplePositions) {
    ffmpeg::PlanarAudioFrames frames(2, 48000, 1024);
    std::vector<float> left(480), right(480);
    for (int i = 0; i < 480; ++i) left[i] = static_cast<float>(i), right[i] = -1.0f;
    const float* planes[2] = {left.data(), right.data()};
    std::int64_t position = 9600;
    for (int block = 0; block < 5; ++block, position += 480) {
        ASSERT_TRUE(frames.push(planes, 480, position));
    }
    auto first = frames.pop();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nb_samples, 1024);
    EXPECT_EQ(first->pts, 9600);
    EXPECT_EQ(reinterpret_cast<float*>(first->data[0])[481], 1.0f);
    EXPECT_EQ(reinterpret_cast<float*>(first->data[1])[0], -1.0f);
    auto second = frames.pop();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pts, 9600 + 1024);
    EXPECT_FALSE(frames.pop()) << "only 352 samples are left";

    // A jump (a gap in the program) drops the remainder and starts a new run.
    ASSERT_TRUE(frames.push(planes, 480, 100000));
    ASSERT_TRUE(frames.push(planes, 480, 100480));
    ASSERT_TRUE(frames.push(planes, 480, 100960));
    auto afterGap = frames.pop();
    ASSERT_TRUE(afterGap);
    EXPECT_EQ(afterGap->pts, 100000);
}

// Stamps that fall back in time (a late callback's blocks catching up) must not move frames back:
// an encoder refuses a time before one it has had, and the whole recording or stream fails.
TEST(PlanarAudioFrames, BlocksStampedBeforeTheRunsEndNeverMoveFramesBack) {
    ffmpeg::PlanarAudioFrames frames(2, 48000, 1024);
    std::vector<float> left(2048), right(2048);
    for (int i = 0; i < 2048; ++i) left[i] = static_cast<float>(i), right[i] = 0;
    const float* planes[2] = {left.data(), right.data()};
    ASSERT_TRUE(frames.push(planes, 2048, 48000));
    ASSERT_EQ(frames.pop()->pts, 48000);
    ASSERT_EQ(frames.pop()->pts, 48000 + 1024);

    // Wholly before the run's end: nothing of it is kept.
    ASSERT_TRUE(frames.push(planes, 2048, 48000 - 100));
    EXPECT_FALSE(frames.pop());
    // Half before it: the rest continues the run, from the first sample past its end.
    ASSERT_TRUE(frames.push(planes, 2048, 48000 + 2048 - 1500));
    ASSERT_TRUE(frames.push(planes, 2048, 48000 + 2048 + 548));
    auto next = frames.pop();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->pts, 48000 + 2048);
    EXPECT_EQ(reinterpret_cast<float*>(next->data[0])[0], 1500.0f);
    // The next block follows on.
    EXPECT_EQ(reinterpret_cast<float*>(next->data[0])[548], 0.0f);
}

}  // namespace
}  // namespace qm
