/*
 * Checks that each capture quality and canvas size keeps its text form and pixel dimensions. Both
 * tests walk a table whose rows stand in the same order as the matching kAll list, so one index
 * picks the same case from both, and a reordered list fails.
 */
#include <gtest/gtest.h>

#include "base/JsonCoding.h"
#include "sources/CanvasSize.h"
#include "sources/CaptureQuality.h"

namespace qm {
namespace {

TEST(CaptureQuality, EachCaseHasItsRawValueAndCap) {
    struct Case {
        CaptureQuality quality;
        const char* raw;
        int width, height;
    };
    const Case cases[] = {{CaptureQuality::auto_, "auto", 4096, 2304},
                          {CaptureQuality::uhd4k, "uhd4k", 3840, 2160},
                          {CaptureQuality::hd1080, "hd1080", 1920, 1080},
                          {CaptureQuality::hd720, "hd720", 1280, 720}};
    // An assert, not an expect: the loop indexes the list by table row, so unequal lengths must
    // end the test first. A quality added to the list without a row here fails at this point.
    ASSERT_EQ(std::size(cases), kAllCaptureQualities.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(kAllCaptureQualities[i], c.quality);  // listed in this order
        EXPECT_EQ(rawValue(c.quality), c.raw);
        EXPECT_EQ(captureQualityFromRawValue(c.raw), c.quality);
        EXPECT_EQ(largestSize(c.quality).width, c.width);
        EXPECT_EQ(largestSize(c.quality).height, c.height);
        EXPECT_EQ(Json(c.quality), Json(c.raw));
        EXPECT_EQ(Json(c.raw).get<CaptureQuality>(), c.quality);
    }
    // Lookup takes the exact text: part of "uhd4k" or a different letter case gives nullopt.
    EXPECT_EQ(captureQualityFromRawValue("4k"), std::nullopt);
    EXPECT_EQ(captureQualityFromRawValue("Auto"), std::nullopt);
    // In JSON the same unknown text throws instead of falling back to a default quality.
    EXPECT_THROW(Json("best").get<CaptureQuality>(), JsonDecodeError);
}

TEST(CanvasSize, EachCaseHasItsRawValueAndDimensions) {
    struct Case {
        CanvasSize size;
        const char* raw;
        int width, height;
    };
    const Case cases[] = {{CanvasSize::hd1080, "hd1080", 1920, 1080},
                          {CanvasSize::qhd1440, "qhd1440", 2560, 1440},
                          {CanvasSize::uhd4k, "uhd4k", 3840, 2160}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(kAllCanvasSizes[i], c.size);
        EXPECT_EQ(canvasSizeFromRawValue(c.raw), c.size);
        EXPECT_EQ(dimensions(c.size).width, c.width);
        EXPECT_EQ(dimensions(c.size).height, c.height);
        EXPECT_EQ(Json(c.raw).get<CanvasSize>(), c.size);
    }
    // A valid capture quality, but no canvas size.
    EXPECT_EQ(canvasSizeFromRawValue("hd720"), std::nullopt);
}

}  // namespace
}  // namespace qm
