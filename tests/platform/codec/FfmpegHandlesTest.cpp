#include <gtest/gtest.h>

#include "platform/codec/FfmpegHandles.h"

namespace qm::ffmpeg {
namespace {

// Decoded clips are flagged opaque by this answer, so a format that can carry alpha must say so.
TEST(FfmpegHandles, FormatsWithAnAlphaChannelAndUnknownOnesCarryAlpha) {
    struct Case {
        AVPixelFormat format;
        bool alpha;
    };
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, false}, {AV_PIX_FMT_NV12, false}, {AV_PIX_FMT_YUVJ422P, false},
        {AV_PIX_FMT_RGB24, false},   {AV_PIX_FMT_BGR0, false}, {AV_PIX_FMT_YUVA420P, true},
        {AV_PIX_FMT_BGRA, true},     {AV_PIX_FMT_ARGB, true},  {AV_PIX_FMT_RGBA64LE, true},
        {AV_PIX_FMT_PAL8, true},     {AV_PIX_FMT_NONE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.alpha, carriesAlpha(c.format));
    }
}

}  // namespace
}  // namespace qm::ffmpeg
