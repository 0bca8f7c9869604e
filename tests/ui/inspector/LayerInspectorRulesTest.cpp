/*
 * Checks the functions that turn layer and filter values into readout text, slider positions and
 * crops, without building any inspector widget. Text is compared exactly, while crops are compared
 * within small tolerances. Zoom and pan are tested in both directions: a stored crop is read as
 * zoom and pan, the given values replace the ones read, and a square crop is written back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene/VideoFilterKind.h"
#include "ui/inspector/LayerInspectorRules.h"
#include "ui/kit/SliderRow.h"

namespace qm {
namespace {

TEST(LayerInspectorRulesTest, ReadoutsRoundAsShown) {
    EXPECT_EQ(scaleText({0.5, 0.3}), "50%");
    EXPECT_EQ(scaleText({0.01, 0.01}), "1%");
    EXPECT_EQ(rotationText(static_cast<float>(-M_PI)), "-180°");
    // A full turn stays 360° rather than wrapping to 0°, and the half turn above keeps its sign.
    EXPECT_EQ(rotationText(static_cast<float>(2 * M_PI)), "360°");
    EXPECT_EQ(zoomText(zoomPanOf({{0, 0}, {0.1, 0.1}}).zoom), "10.0×");
    // A crop of width 0 gives a large finite zoom, as if the width were 0.0001, instead of
    // dividing by zero.
    EXPECT_EQ(zoomText(zoomPanOf({{0, 0}, {0, 0}}).zoom), "10000.0×");
    EXPECT_EQ(speedText(1), "1.0×");
    EXPECT_EQ(regionCountText(0), "0 regions");
    EXPECT_EQ(regionCountText(1), "1 region");
    EXPECT_EQ(regionCountText(2), "2 regions");
    EXPECT_EQ(effectCountText(1), "1 effect");
    EXPECT_EQ(effectCountText(3), "3 effects");
}

TEST(LayerInspectorRulesTest, ScaleRunsOverTheLogarithmOfTheWidth) {
    EXPECT_NEAR(scaleSliderValue({0.5, 0.3}), std::log10(0.5), 1e-12);
    EXPECT_NEAR(scaleSliderValue({0.01, 0.3}), kScaleSliderMin, 1e-5);
    const Size s = scaledSize(std::log10(0.6));
    EXPECT_NEAR(s.width, 0.6, 1e-12);
    EXPECT_NEAR(s.height, 0.6, 1e-12);
}

TEST(LayerInspectorRulesTest, ZoomAndPanMakeSquareCrops) {
    struct Case {
        const char* name;
        Rect crop;
        std::optional<double> zoom, panX, panY;
        Rect written;
    };
    // Zoom z gives a square of side 1/z, and pan is the share of the free room 1 - side that lies
    // before the origin. The manual crop reads as zoom 1/0.5 = 2, pan X 0.2/0.5 = 0.4 and pan Y
    // 0.1/0.2 = 0.5, so squaring it moves y to 0.5 * 0.5 = 0.25.
    const Case cases[] = {
        {"zoom 2 from the full frame", {{0, 0}, {1, 1}}, 2, {}, {}, {{0, 0}, {0.5, 0.5}}},
        {"then pan X 1", {{0, 0}, {0.5, 0.5}}, {}, 1, {}, {{0.5, 0}, {0.5, 0.5}}},
        {"then zoom 4 keeps pan X", {{0.5, 0}, {0.5, 0.5}}, 4, {}, {}, {{0.75, 0}, {0.25, 0.25}}},
        {"a pan of the full frame", {{0, 0}, {1, 1}}, {}, 0.7, {}, {{0, 0}, {1, 1}}},
        {"a manual crop squared", {{0.2, 0.1}, {0.5, 0.8}}, 2, {}, {}, {{0.2, 0.25}, {0.5, 0.5}}},
        {"a zoom below 1 is the whole frame",
         {{0.2, 0.1}, {0.5, 0.5}},
         0.5,
         {},
         {},
         {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r = zoomPanCrop(c.crop, c.zoom, c.panX, c.panY);
        EXPECT_NEAR(r.origin.x, c.written.origin.x, 1e-9);
        EXPECT_NEAR(r.origin.y, c.written.origin.y, 1e-9);
        EXPECT_NEAR(r.size.width, c.written.size.width, 1e-9);
        EXPECT_NEAR(r.size.height, c.written.size.height, 1e-9);
    }
    const ZoomPan manual = zoomPanOf({{0.2, 0.1}, {0.5, 0.8}});
    EXPECT_DOUBLE_EQ(manual.zoom, 2);
    EXPECT_NEAR(manual.panX, 0.4, 1e-12);
    EXPECT_NEAR(manual.panY, 0.5, 1e-12);
}

TEST(LayerInspectorRulesTest, FilterValuesReadByTheirUnit) {
    const auto param = [](const char* unit) { return FilterParam{"k", "K", 0, 1, 0, unit}; };
    struct Case {
        const char* unit;
        double value;
        const char* text;
    };
    // Kelvin and degrees drop the fraction towards zero, so -40.7 reads -40°. EV is signed and
    // rounded to one decimal, and a unit without its own format, such as px, gives two decimals
    // and no suffix.
    const Case cases[] = {{"K", 6500, "6500 K"}, {"K", 6500.9, "6500 K"}, {"°", 40.7, "40°"},
                          {"°", -40.7, "-40°"},  {"EV", 0.5, "+0.5 EV"},  {"EV", -1.26, "-1.3 EV"},
                          {"%", 0.25, "25%"},    {"", 1.3, "1.30"},       {"px", 22, "22.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(filterValueText(param(c.unit), c.value), QString::fromUtf8(c.text));
    }
}

TEST(LayerInspectorRulesTest, SliderPositionsCoverTheRangeAndNothingBeyond) {
    EXPECT_EQ(sliderPosition(-5, 0, 1), 0);
    EXPECT_EQ(sliderPosition(5, 0, 1), kSliderSteps);
    EXPECT_EQ(sliderPosition(std::nan(""), 0, 1), 0);
    EXPECT_EQ(sliderValue(0, 0.1, 3.0), 0.1);
    EXPECT_EQ(sliderValue(kSliderSteps, 0.1, 3.0), 3.0);
    // An empty range has no width to divide by, so it maps to position 0.
    EXPECT_EQ(sliderPosition(0.5, 1, 1), 0);
    // Position to value and back must return the same step; truncating a value that falls just
    // under a step would lose one.
    for (int p : {1, 17, 5000, 9999})
        EXPECT_EQ(sliderPosition(sliderValue(p, -0.15, 0.15), -0.15, 0.15), p);
}

TEST(LayerInspectorRulesTest, AnAnimationIsActiveWhileAnythingOfItRuns) {
    LayerAnimation animation;
    EXPECT_FALSE(animationActive(animation));
    animation.enterAt = 3;
    EXPECT_TRUE(animationActive(animation));
    // Resetting between checks makes each field prove by itself that it activates the animation.
    animation = {};
    animation.exitAt = 3;
    EXPECT_TRUE(animationActive(animation));
    animation = {};
    animation.kind = LayerAnimation::Kind::jitter;
    EXPECT_TRUE(animationActive(animation));
}

}  // namespace
}  // namespace qm
