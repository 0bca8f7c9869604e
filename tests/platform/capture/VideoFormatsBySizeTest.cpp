/*
 * Checks how a camera's offers are reduced to one format per size, where the frame rate decides
 * first and the cost of conversion breaks ties.
 */
#include <gtest/gtest.h>

#include "platform/capture/VideoFormatsBySize.h"

namespace qm {
namespace {

using P = VideoPixelFormat;

TEST(VideoFormatsBySize, ListsEachSizeOnceInFirstSeenOrderWithItsBestFormat) {
    struct Case {
        const char* name;
        std::vector<VideoFormat> offers;
        std::vector<VideoFormat> expected;
    };
    // In the third case 640x480 is first seen at 30 fps and later replaced by the 60 fps MJPEG
    // offer, yet it stays ahead of 1920x1080, because the replacement takes over the old place.
    const std::vector<Case> cases = {
        {"faster MJPEG beats a slow raw format",
         {{P::yuyv, 1920, 1080, 5}, {P::mjpeg, 1920, 1080, 30}},
         {{P::mjpeg, 1920, 1080, 30}}},
        {"at equal rates the cheaper conversion wins",
         {{P::mjpeg, 1280, 720, 30}, {P::yuyv, 1280, 720, 30}, {P::nv12, 1280, 720, 30}},
         {{P::nv12, 1280, 720, 30}}},
        {"sizes keep the order in which they first appear",
         {{P::yuyv, 640, 480, 30}, {P::mjpeg, 1920, 1080, 30}, {P::mjpeg, 640, 480, 60}},
         {{P::mjpeg, 640, 480, 60}, {P::mjpeg, 1920, 1080, 30}}},
        {"no offers", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(videoFormatsBySize(c.offers), c.expected);
    }
}

}  // namespace
}  // namespace qm
