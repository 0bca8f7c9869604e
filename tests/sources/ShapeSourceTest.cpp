/*
 * Shapes are drawn straight into a pixel buffer and judged by probing single pixels at positions
 * worked out from the geometry. The drawing tests share one layout: a box of 942.08 px centred in
 * a 1024 px image, which leaves a margin of 40.96 px on each side. Geometry is described with y
 * pointing up while image rows count downwards, so probes given in drawing space pass through a
 * helper that flips them. Two tests use a live source instead and follow its published frame
 * through writes and stop. The JSON and colour conversion tests need no fixture.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <cmath>
#include <cstring>
#include <numbers>

#include "PixelProbe.h"
#include "sources/RGBAColorConversion.h"
#include "sources/ShapeSource.h"

namespace qm {
namespace {

using test::Bgra;
using test::opaque;
using test::pixelAt;

// Fixture that makes sure a GUI application exists before each test body runs, and offers a
// shortcut from a shape and fill to a finished buffer without building a source.
class ShapeSourceTest : public ::testing::Test {
  protected:
    void SetUp() override { test::ensureGuiApplication(); }

    // A missing buffer is recorded as a failure here but still returned, because a fatal ASSERT
    // cannot be used in a function that returns a value. The default fill is the one ShapeFill
    // starts with.
    static PixelBufferRef draw(ShapeType type, ShapeFill fill = {}) {
        auto buffer = ShapeSource::makeShapePixelBuffer(ShapeConfig{type, fill});
        EXPECT_TRUE(buffer);
        return buffer;
    }
};

constexpr int kSide = ShapeSource::kSide;
// The divisor is a double so that the centre would keep its half pixel if the side were odd.
constexpr double kCentre = kSide / 2.0;
constexpr double kReach = 471.04;  // half the shape box

// A point of the y-up drawing space as the image pixel that covers it.
Bgra pixelAtUp(const PixelBuffer& buffer, double x, double yUp) {
    // The flip comes before the floor, so the row is the one that contains the point. A point
    // 44.96 above the bottom gives 1024 − 44.96 = 979.04, which is row 979.
    return pixelAt(buffer, static_cast<int>(std::floor(x)),
                   static_cast<int>(std::floor(kSide - yUp)));
}

TEST_F(ShapeSourceTest, NewHeartIsPublishedBeforeStartWithItsTipAtTheBottom) {
    ShapeSource source("shape:1", shapeDisplayName(ShapeType::heart),
                       ShapeConfig{ShapeType::heart, {}});
    EXPECT_EQ(source.displayName(), "Heart");
    // No start() comes before this call, so the frame read below shows that drawing does not
    // depend on the source running.
    source.renderFrame();
    ASSERT_FALSE(source.isRunning());
    auto frame = source.latestFrame();
    ASSERT_TRUE(frame);
    // The reference stays valid because the local frame keeps its buffer alive, even if the source
    // publishes another one.
    const PixelBuffer& heart = *frame->pixelBuffer;
    ASSERT_EQ(heart.width(), kSide);
    ASSERT_EQ(heart.height(), kSide);
    EXPECT_EQ(frame->presentationTime, 0);

    // This is the colour expected from a default fill; the tolerance of 1 in the checks allows for
    // rounding to 8 bits.
    const Bgra blue = opaque(0.3, 0.55, 1.0);
    EXPECT_TRUE(pixelAt(heart, 512, 512).near(blue, 1)) << pixelAt(heart, 512, 512);
    // The tip (t = π) sits on the bottom edge of the box, 40.96 px above the image's bottom.
    EXPECT_TRUE(pixelAt(heart, 512, 960).near(blue, 1)) << pixelAt(heart, 512, 960);
    // The box ends at row 983.04. At row 980 the tip is so narrow that it may cover the pixel just
    // partly, so any alpha counts; row 986 is clear of the box.
    EXPECT_GT(pixelAt(heart, 512, 980).a, 0);
    EXPECT_EQ(pixelAt(heart, 512, 986).a, 0);
    // Between the lobes at the top there is the notch, 22/29 of the box up.
    EXPECT_EQ(pixelAt(heart, 512, 255).a, 0);
    // The notch lies 714.68 px above the box bottom, at row 983.04 − 714.68 = 268.36. Row 255 is
    // therefore still in the gap and row 285 already inside the heart.
    EXPECT_TRUE(pixelAt(heart, 512, 285).near(blue, 1));
    for (auto [x, y] : {std::pair{5, 5}, {1018, 5}, {5, 1018}, {1018, 1018}}) {
        EXPECT_EQ(pixelAt(heart, x, y).a, 0) << x << "," << y;
    }

    // Stopping must keep the last frame. The references are compared, not the pixels, so an
    // identical redraw would fail too.
    source.stop();
    EXPECT_EQ(source.latestFrame()->pixelBuffer, frame->pixelBuffer);
}

TEST_F(ShapeSourceTest, RectangleAndSquareGiveTheSameFrame) {
    auto rectangle = draw(ShapeType::rectangle);
    auto square = draw(ShapeType::square);
    // Equal sizes are asserted first so that the memcmp cannot read past the shorter buffer.
    ASSERT_EQ(rectangle->byteCount(), square->byteCount());
    EXPECT_EQ(std::memcmp(rectangle->data(), square->data(), rectangle->byteCount()), 0);
    // The left edge at 40.96 covers just 0.04 of column 40, which must leave alpha 0, while column
    // 41 lies wholly inside and is opaque.
    EXPECT_EQ(pixelAt(*rectangle, 40, 512).a, 0);
    EXPECT_EQ(pixelAt(*rectangle, 41, 512).a, 255);
}

TEST_F(ShapeSourceTest, CircleTouchesTheBoxOnEverySide) {
    auto circle = draw(ShapeType::circle);
    // The box edge lies at 40.96 px from each image edge: the pixel before is empty, the one
    // after is covered.
    struct Probe {
        // One pixel just outside the box and one just inside it, both on the same centre line,
        // where the circle touches that side.
        int outX, outY, inX, inY;
    };
    // The far edges lie at 1024 − 40.96 = 983.04, so 984 is the first pixel wholly outside, and
    // 981 mirrors 42 on the near side. The point (100, 100), tested last, is about 583 px from the
    // centre, beyond the radius of 471.04.
    for (const Probe& p : {Probe{39, 512, 42, 512}, Probe{984, 512, 981, 512},
                           Probe{512, 39, 512, 42}, Probe{512, 984, 512, 981}}) {
        EXPECT_EQ(pixelAt(*circle, p.outX, p.outY).a, 0) << p.outX << "," << p.outY;
        EXPECT_EQ(pixelAt(*circle, p.inX, p.inY).a, 255) << p.inX << "," << p.inY;
    }
    // Inside the box but outside the circle.
    EXPECT_EQ(pixelAt(*circle, 100, 100).a, 0);
}

TEST_F(ShapeSourceTest, SolidOpacityScalesThePremultipliedPixel) {
    ShapeFill fill;
    fill.color1 = {1, 1, 1, 1};
    // Opacity scales alpha and, since the pixels are premultiplied, the colour channels with it: 1
    // × 0.5 × 255 = 127.5. The tolerance of 1 accepts rounding either way.
    fill.opacity = 0.5f;
    auto half = draw(ShapeType::octagon, fill);
    const Bgra inside = pixelAt(*half, 512, 512);
    EXPECT_TRUE(inside.near({128, 128, 128, 128}, 1)) << inside;
    EXPECT_EQ(pixelAt(*half, 20, 20).a, 0);
}

TEST_F(ShapeSourceTest, GradientsRunInTheYUpSpace) {
    const RGBAColor red{1, 0, 0, 1};
    const RGBAColor blue{0, 0, 1, 1};
    const Bgra redPixel = opaque(1, 0, 0);
    const Bgra bluePixel = opaque(0, 0, 1);
    // A gradient with the two points where its pure end colours are expected. The tolerance covers
    // the small part of the ramp between a probe and the true end.
    struct Case {
        const char* name;
        ShapeFill::Style style;
        double angle;
        std::pair<double, double> atColor1;  // y-up points
        std::pair<double, double> atColor2;
        int tolerance;
    };
    // The linear probes sit 4.04 px inside the box edges, about 0.4 % along the 942.08 px ramp,
    // which shifts a channel by roughly 1 of 255. The angular probes sit 1 px above the centre
    // line, so that the first one falls just after the start of the sweep and not on the wrap,
    // where both colours meet.
    const Case cases[] = {
        // The wedges start at +x with color1 and reach color2 half way round, at −x.
        {"angular 0",
         ShapeFill::Style::angular,
         0,
         {kCentre + 400, kCentre + 1},
         {kCentre - 400, kCentre + 1},
         4},
        {"linear 0", ShapeFill::Style::linear, 0, {45, kCentre}, {979, kCentre}, 4},
        {"linear 90", ShapeFill::Style::linear, 90, {kCentre, 45}, {kCentre, 979}, 4},
        // The radial reach is 471.04: the box corners lie beyond it, so they take color2.
        {"radial", ShapeFill::Style::radial, 0, {kCentre, kCentre}, {45, 45}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same rectangle is used for each case because it fills the whole box, corners
        // included, so a probe can miss only through the gradient.
        auto frame = draw(ShapeType::rectangle, ShapeFill{c.style, red, blue, c.angle, 1});
        const Bgra one = pixelAtUp(*frame, c.atColor1.first, c.atColor1.second);
        const Bgra two = pixelAtUp(*frame, c.atColor2.first, c.atColor2.second);
        EXPECT_TRUE(one.near(redPixel, c.tolerance)) << one;
        EXPECT_TRUE(two.near(bluePixel, c.tolerance)) << two;
    }
}

TEST_F(ShapeSourceTest, AngularWedgesLeaveNoSeams) {
    auto frame = draw(ShapeType::rectangle,
                      ShapeFill{ShapeFill::Style::angular, {1, 0, 0, 1}, {0, 0, 1, 1}, 10, 1});
    // Counts pixels that are not fully opaque. Both colours are opaque, so a lower alpha inside
    // the box would mean that neighbouring wedges leave a gap.
    int seams = 0;
    // Starting at 42 and stopping before 982 keeps the scan inside the box edges at 40.96 and
    // 983.04, whose partly covered pixels would otherwise count. Each seventh row is read across
    // its full width.
    for (int y = 42; y < kSide - 42; y += 7) {
        for (int x = 42; x < kSide - 42; ++x) seams += pixelAt(*frame, x, y).a != 255;
    }
    EXPECT_EQ(seams, 0);
}

TEST_F(ShapeSourceTest, StarPointsDownWithInnerCornersAtFortyTwoHundredths) {
    auto star = draw(ShapeType::star);
    // The lowest point, straight below the centre on the vertical centre line.
    EXPECT_EQ(pixelAtUp(*star, kCentre, kCentre - kReach + 4).a, 255);
    // Three pixels below the point there is nothing. The next probe, 8 px to the left of the tip,
    // is empty as well: the star is only about 1.5 px wide to each side at that height, so a flat
    // bottom edge would fail.
    EXPECT_EQ(pixelAtUp(*star, kCentre, kCentre - kReach - 3).a, 0);
    EXPECT_EQ(pixelAtUp(*star, kCentre - 8, kCentre - kReach + 4).a, 0);
    // The first inner corner, at −90° + 36°.
    const double a = -std::numbers::pi / 2 + std::numbers::pi / 5;
    // Inner corners lie at 0.42 × 471.04 = 197.84 from the centre. Along the corner's own
    // direction, 191.84 is still covered and 203.84 is already outside.
    const double inner = 0.42 * kReach;
    for (auto [distance, alpha] : {std::pair{inner - 6, 255}, {inner + 6, 0}}) {
        EXPECT_EQ(
            pixelAtUp(*star, kCentre + distance * std::cos(a), kCentre + distance * std::sin(a)).a,
            alpha)
            << distance;
    }
}

TEST_F(ShapeSourceTest, EveryConfigWriteRedrawsAndNotifies) {
    ShapeSource source("shape:2", "Square", ShapeConfig{ShapeType::square, {}});
    int changes = 0;
    // The callback runs inside setConfig, so the count can be read right after the calls, and the
    // check within it fixes the order: draw first, then notify.
    source.setOnConfigChange([&] {
        ++changes;
        EXPECT_TRUE(source.latestFrame()) << "notified before the frame was drawn";
    });
    // Writing back an unchanged config must still redraw and notify; equal values are no reason to
    // skip.
    source.setConfig(source.config());
    // Holding the first buffer keeps its memory in use, so the second one cannot get the same
    // address and pass for it.
    auto first = source.latestPixelBuffer();
    source.setConfig(source.config());
    EXPECT_EQ(changes, 2);
    EXPECT_NE(source.latestPixelBuffer(), first);
}

TEST(ShapeConfigJson, DecodesStrictly) {
    const ShapeConfig config{
        ShapeType::hexagon,
        ShapeFill{ShapeFill::Style::angular, {1, 0, 0, 1}, {0, 1, 0, 0.5f}, 30, 0.75f}};
    const Json encoded = config;
    EXPECT_EQ(encoded.get<ShapeConfig>(), config);
    // 0.75 is exact in binary, so the printed text shows no rounding digits after its passage
    // through a float.
    EXPECT_EQ(encoded.at("fill").at("opacity").dump(), "0.75");

    struct Case {
        const char* name;
        Json json;
    };
    std::vector<Case> cases;
    // Each bad document starts as a fresh copy of the valid one, so a single defect is what has to
    // make it throw.
    Json unknownShape = encoded;
    unknownShape["shape"] = "triangle";
    cases.push_back({"unknown shape", unknownShape});
    Json unknownStyle = encoded;
    unknownStyle["fill"]["style"] = "conic";
    cases.push_back({"unknown style", unknownStyle});
    for (const char* key : {"shape", "fill"}) {
        Json missing = encoded;
        missing.erase(key);
        cases.push_back({key, missing});
    }
    // The fill is as strict as the outer object: a missing member must throw and not fall back to
    // its default.
    for (const char* key : {"style", "color1", "color2", "angle", "opacity"}) {
        Json missing = encoded;
        missing["fill"].erase(key);
        cases.push_back({key, missing});
    }
    // A boolean must not pass as the number 1.
    Json boolAngle = encoded;
    boolAngle["fill"]["angle"] = true;
    cases.push_back({"angle as a flag", boolAngle});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(c.json.get<ShapeConfig>());
    }
}

// Colours held in another model, here HSV, must come out as RGB, and an invalid QColor must become
// opaque white.
TEST(RGBAColorConversion, TakesSrgbComponentsAndWhiteForInvalid) {
    struct Case {
        const char* name;
        QColor color;
        RGBAColor expected;
    };
    const Case cases[] = {
        {"rgb", QColor::fromRgbF(0.25f, 0.5f, 1.0f, 0.5f), {0.25f, 0.5f, 1.0f, 0.5f}},
        {"hsv red", QColor::fromHsvF(0, 1, 1), {1, 0, 0, 1}},
        {"invalid", QColor(), {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RGBAColor got = rgbaColorFromColor(c.color);
        // QColor stores 16-bit components, so 0.25 comes back as 16384 / 65535 ≈ 0.250004; the
        // tolerance absorbs that.
        EXPECT_NEAR(got.r, c.expected.r, 1e-3);
        EXPECT_NEAR(got.g, c.expected.g, 1e-3);
        EXPECT_NEAR(got.b, c.expected.b, 1e-3);
        EXPECT_NEAR(got.a, c.expected.a, 1e-3);
    }
}

}  // namespace
}  // namespace qm
