/*
 * Runs generated pictures through VideoFilterRenderer and compares the resulting bytes, mostly
 * with the source or with a second render. A test builds its stack with filter(), sends it with a
 * picture through the fixture's render(), and reads the result with pixel() or maxDifference().
 * render() waits for the result to be ready, so the bytes can be read at once. Time comes from a
 * clock that moves only when a test advances it, which makes time-dependent filters repeatable.
 * Each test gets a fresh fixture, while the GPU context is shared between them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>

#include "base/HostClock.h"
#include "platform/gpu/Gl.h"
#include "platform/gpu/GpuContext.h"
#include "render/VideoFilterRenderer.h"
#include "scene/VideoFilterConfig.h"

namespace qm {
namespace {

// The field order follows the bytes of a pixel in memory, blue first, because pixel() fills the
// struct by position.
struct Rgba {
    int b, g, r, a;
};

// A picture with gradients in every channel, so that any change of colour or position shows.
PixelBufferRef testFrame(int width, int height) {
    auto frame = PixelBuffer::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = frame->row(y) + x * 4;
            // Blue rises from 40 at the left edge to 210 at the right, and green from 30 at the
            // top to 220 at the bottom, so shifts and flips show. The lower limit of 1 keeps a
            // picture one pixel wide or high from dividing by zero.
            p[0] = static_cast<std::uint8_t>(40 + 170 * x / std::max(width - 1, 1));
            p[1] = static_cast<std::uint8_t>(30 + 190 * y / std::max(height - 1, 1));
            p[2] = static_cast<std::uint8_t>((x * 37 + y * 11) % 200 + 30);
            p[3] = 255;
        }
    return frame;
}

Rgba pixel(const PixelBuffer& buffer, int x, int y) {
    const std::uint8_t* p = buffer.row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Largest difference in a single channel byte, alpha included. The limits come from the first
// picture, so the second must be at least as large.
int maxDifference(const PixelBuffer& a, const PixelBuffer& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            worst = std::max(worst, std::abs(int(a.row(y)[x]) - int(b.row(y)[x])));
    return worst;
}

// Starts from the kind's defaults and overwrites only the named parameters. Values are not checked
// here, so a test can store ones that are out of range.
VideoFilterConfig filter(VideoFilterKind kind, FilterParams params = {}) {
    VideoFilterConfig config = VideoFilterConfig::make(kind);
    for (const auto& [key, value] : params) config.params[key] = value;
    return config;
}

class VideoFilterRendererTest : public ::testing::Test {
  protected:
    PixelBufferRef render(const PixelBufferRef& source, std::vector<VideoFilterConfig> stack) {
        auto out = renderer.apply("test", source, stack);
        if (out) out->waitUntilReady();
        return out;
    }

    // Must stay above the renderer, which is constructed with it, since members are initialised in
    // declaration order.
    ManualHostClock clock{5000};
    VideoFilterRenderer renderer{GpuContext::shared(), clock};
    PixelBufferRef frame = testFrame(64, 36);
};

TEST_F(VideoFilterRendererTest, EveryKindRunsAndNeutralSettingsLeaveThePictureUnchanged) {
    struct Case {
        VideoFilterKind kind;
        FilterParams params;
        bool identity;
    };
    // An empty list means the kind's defaults. These are neutral for colorControls, exposure, hue,
    // gamma and vibrance, while sepia or vignette needs an intensity of 0 to do nothing. The kinds
    // bw, invert, posterize and vhs have no neutral row.
    const Case cases[] = {
        {VideoFilterKind::bw, {}, false},
        {VideoFilterKind::colorControls, {}, true},
        {VideoFilterKind::colorControls, {{"contrast", 1.5}}, false},
        {VideoFilterKind::exposure, {}, true},
        {VideoFilterKind::exposure, {{"ev", 1}}, false},
        {VideoFilterKind::hue, {}, true},
        {VideoFilterKind::hue, {{"angle", 180}}, false},
        {VideoFilterKind::temperature, {{"temp", 6500}, {"tint", 0}}, true},
        {VideoFilterKind::temperature, {{"temp", 8200}, {"tint", 12}}, false},
        {VideoFilterKind::gamma, {}, true},
        {VideoFilterKind::gamma, {{"power", 2}}, false},
        {VideoFilterKind::vibrance, {}, true},
        {VideoFilterKind::vibrance, {{"amount", 1}}, false},
        {VideoFilterKind::sepia, {{"intensity", 0}}, true},
        {VideoFilterKind::sepia, {}, false},
        {VideoFilterKind::invert, {}, false},
        {VideoFilterKind::posterize, {}, false},
        {VideoFilterKind::vignette, {{"intensity", 0}}, true},
        {VideoFilterKind::vignette, {}, false},
        {VideoFilterKind::gaussianBlur, {{"radius", 0}}, true},
        {VideoFilterKind::gaussianBlur, {}, false},
        {VideoFilterKind::sharpen, {{"sharpness", 0}}, true},
        {VideoFilterKind::sharpen, {{"sharpness", 2}}, false},
        {VideoFilterKind::pixellate, {{"scale", 1}}, true},
        {VideoFilterKind::pixellate, {}, false},
        {VideoFilterKind::bloom, {{"intensity", 0}}, true},
        {VideoFilterKind::bloom, {}, false},
        {VideoFilterKind::barnDoor, {{"coverage", 0}}, true},
        {VideoFilterKind::barnDoor, {}, false},
        {VideoFilterKind::scanlines, {{"intensity", 0}}, true},
        {VideoFilterKind::scanlines, {}, false},
        {VideoFilterKind::chromaShift, {{"amount", 0}}, true},
        {VideoFilterKind::chromaShift, {}, false},
        {VideoFilterKind::vhs, {}, false},
    };
    std::set<VideoFilterKind> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.kind)));
        covered.insert(c.kind);
        auto out = render(frame, {filter(c.kind, c.params)});
        ASSERT_TRUE(out);
        ASSERT_EQ(out->width(), 64);
        ASSERT_EQ(out->height(), 36);
        const int difference = maxDifference(*out, *frame);
        // A neutral filter may still be off by one step through rounding. A real change must move
        // some byte by more than 8, well clear of that.
        if (c.identity) {
            EXPECT_LE(difference, 1);
        } else {
            EXPECT_GT(difference, 8);
        }
    }
    // The set counts a kind once however many rows it has, so a kind that is listed but has no row
    // here fails the test.
    EXPECT_EQ(covered.size(), allVideoFilterKinds().size());
}

// No filter may make an opaque picture see-through, at the ends of its ranges too, so a filtered
// opaque picture stays flagged opaque; a picture that may be transparent stays so.
TEST_F(VideoFilterRendererTest, FilteredPicturesAreOpaqueExactlyWhenTheirSourceIs) {
    frame->setOpaque(true);
    for (VideoFilterKind kind : allVideoFilterKinds()) {
        for (bool atMaximum : {false, true}) {
            SCOPED_TRACE(std::string(rawValue(kind)) + (atMaximum ? " at maximum" : " at minimum"));
            // All parameters go to the same end together, so each kind is rendered once at its
            // minimums and once at its maximums.
            FilterParams ends;
            for (const FilterParam& param : params(kind)) {
                ends[param.key] = atMaximum ? param.max : param.min;
            }
            auto out = render(frame, {filter(kind, ends)});
            ASSERT_TRUE(out);
            // The flag and the alpha bytes are checked separately, because a correct flag says
            // nothing about the pixels actually written.
            EXPECT_TRUE(out->opaque());
            for (int y = 0; y < out->height(); ++y) {
                for (int x = 0; x < out->width(); ++x) ASSERT_EQ(255, pixel(*out, x, y).a);
            }
        }
    }
    // Only the flag changes; the alpha bytes are still 255. The result has to follow the source's
    // flag, not a look at its pixels.
    frame->setOpaque(false);
    auto out = render(frame, {filter(VideoFilterKind::invert)});
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->opaque());
}

TEST_F(VideoFilterRendererTest, StackWithoutEnabledFiltersReturnsNothing) {
    auto blur = filter(VideoFilterKind::gaussianBlur);
    blur.enabled = false;
    EXPECT_EQ(renderer.apply("test", frame, {}), nullptr);
    EXPECT_EQ(renderer.apply("test", frame, {blur}), nullptr);
    // Still no pool, so a stack with nothing to do must be recognised before any output buffer is
    // set aside.
    EXPECT_EQ(renderer.poolCount(), 0u);
}

TEST_F(VideoFilterRendererTest, FiltersApplyInStackOrder) {
    // Invert then black bars gives black bars; bars then invert gives white ones.
    auto bars = filter(VideoFilterKind::barnDoor, {{"coverage", 0.25}, {"orientation", 1}});
    auto invert = filter(VideoFilterKind::invert);
    auto first = render(frame, {invert, bars});
    auto second = render(frame, {bars, invert});
    // Pixel (0, 10) lies in the left bar, which is 64 × 0.25 = 16 columns wide.
    EXPECT_EQ(pixel(*first, 0, 10).r, 0);
    EXPECT_EQ(pixel(*second, 0, 10).r, 255);
}

// A caller may filter a picture while halfway through drawing its own canvas. The test sets up
// such a canvas and checks that apply() leaves the framebuffer binding, its colour attachment and
// the viewport as they were.
TEST_F(VideoFilterRendererTest, FilteringMidFrameLeavesTheCallersCanvasBound) {
    GpuContext& context = GpuContext::shared();
    context.makeCurrent();
    GLuint canvas = 0;
    glGenTextures(1, &canvas);
    glBindTexture(GL_TEXTURE_2D, canvas);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, context.threadFramebuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, canvas, 0);
    // These numbers differ from a full 32 × 32 viewport, so a renderer that merely reset it would
    // be noticed.
    glViewport(1, 2, 30, 29);

    ASSERT_TRUE(renderer.apply(
        "test", frame, {filter(VideoFilterKind::gaussianBlur), filter(VideoFilterKind::invert)}));

    GLint bound = 0, attached = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(GLuint(bound), context.threadFramebuffer());
    EXPECT_EQ(GLuint(attached), canvas);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 29);
    // Detach while the framebuffer is still bound: this call acts on the bound one, and GL
    // detaches a deleted texture only from the framebuffer bound at that moment.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(1, &canvas);
}

// Orientation is a number used as a switch: from 0.5 up the bars stand at left and right, below
// that they lie at top and bottom.
TEST_F(VideoFilterRendererTest, BarnDoorBars) {
    struct Case {
        double orientation;
        bool vertical;
    };
    for (const Case& c : {Case{0.5, true}, Case{0.49, false}, Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.orientation);
        auto out = render(frame, {filter(VideoFilterKind::barnDoor,
                                         {{"coverage", 0.25}, {"orientation", c.orientation}})});
        // 64 × 0.25 = 16 columns, or 36 × 0.25 = 9 rows, at each side.
        const int bar = c.vertical ? 16 : 9;
        const int extent = c.vertical ? 64 : 36;
        auto at = [&](int i) { return c.vertical ? pixel(*out, i, 18) : pixel(*out, 30, i); };
        // The outermost and innermost pixel of each bar: 0, 15, 48 and 63 for upright bars, 0, 8,
        // 27 and 35 for lying ones.
        for (int i : {0, bar - 1, extent - bar, extent - 1}) {
            EXPECT_EQ(at(i).r + at(i).g + at(i).b, 0) << i;
            EXPECT_EQ(at(i).a, 255) << i;
        }
        // One step further in, at 16 and 47 or 9 and 26, the picture must show. Its green is at
        // least 30 and its blue at least 40, so a sum of 0 would mean a bar that is too wide.
        for (int i : {bar, extent - bar - 1}) EXPECT_GT(at(i).g + at(i).b, 0) << i;
    }
}

TEST_F(VideoFilterRendererTest, ScanlinesStartAtTheBottomEdge) {
    auto white = PixelBuffer::create(8, 12);
    white->fill(255, 255, 255, 255);
    struct Case {
        double lineSize;
        int line;  // rows per line after raising to at least 1
    };
    for (const Case& c : {Case{0.5, 1}, Case{1, 1}, Case{2, 2}, Case{3, 3}}) {
        SCOPED_TRACE(c.lineSize);
        auto out = render(white, {filter(VideoFilterKind::scanlines,
                                         {{"intensity", 1}, {"lineSize", c.lineSize}})});
        for (int fromBottom = 0; fromBottom < 12; ++fromBottom) {
            // With 2 rows per line, rows 0 and 1 from the bottom give 0 and are dark, while rows 2
            // and 3 give 1 and stay white. Buffer rows count from the top, hence 11 - fromBottom.
            const bool dark = (fromBottom / c.line) % 2 == 0;
            EXPECT_EQ(pixel(*out, 3, 11 - fromBottom).g, dark ? 0 : 255) << fromBottom;
        }
    }
}

TEST_F(VideoFilterRendererTest, BlurKeepsSizeAndHasNoDarkFringe) {
    // Blurring one flat colour must give it back. If samples beyond the border counted as black,
    // the edges would darken, most of all at radius 40, which is more than half the height.
    auto flat = PixelBuffer::create(96, 54);
    flat->fill(60, 180, 220, 255);
    for (double radius : {1.5, 6.0, 40.0}) {
        SCOPED_TRACE(radius);
        auto out = render(flat, {filter(VideoFilterKind::gaussianBlur, {{"radius", radius}})});
        ASSERT_EQ(out->width(), 96);
        ASSERT_EQ(out->height(), 54);
        EXPECT_LE(maxDifference(*out, *flat), 2);
    }
}

TEST_F(VideoFilterRendererTest, OutOfRangeValuesFromAFileAreHeldToTheirRange) {
    struct Case {
        VideoFilterKind kind;
        FilterParams stored;
        FilterParams clamped;  // renders the same
    };
    const Case cases[] = {
        {VideoFilterKind::posterize, {{"levels", 0}}, {{"levels", 2}}},
        {VideoFilterKind::pixellate, {{"scale", 0}}, {{"scale", 1}}},
        {VideoFilterKind::pixellate, {{"scale", -5}}, {{"scale", 1}}},
        {VideoFilterKind::gaussianBlur, {{"radius", 1e9}}, {{"radius", 40}}},
        {VideoFilterKind::bloom,
         {{"radius", 1e12}, {"intensity", 1}},
         {{"radius", 40}, {"intensity", 1}}},
        {VideoFilterKind::scanlines, {{"lineSize", 1e6}}, {{"lineSize", 6}}},
        {VideoFilterKind::exposure, {{"ev", std::nan("")}}, {{"ev", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.kind)));
        auto stored = filter(c.kind, c.stored);
        const auto start = std::chrono::steady_clock::now();
        auto out = render(frame, {stored});
        // The time includes the wait for the result, so work that grew with a stored radius of 1e9
        // would be caught here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        auto expected = render(frame, {filter(c.kind, c.clamped)});
        ASSERT_TRUE(out && expected);
        // No rounding is allowed for: once the stored value is held to its range, both renders
        // have the same inputs.
        EXPECT_EQ(maxDifference(*out, *expected), 0);
    }
}

TEST_F(VideoFilterRendererTest, OnePoolPerFrameSize) {
    auto big = testFrame(1920, 1080), small = testFrame(1280, 720);
    auto stack = std::vector<VideoFilterConfig>{filter(VideoFilterKind::invert)};
    auto a = render(big, stack);
    auto b = render(small, stack);
    auto c = render(big, stack);
    // Three renders in two sizes: the third finds the pool that the first one made.
    EXPECT_EQ(renderer.poolCount(), 2u);
    EXPECT_EQ(c->width(), 1920);
    EXPECT_NE(a, c);  // a is still held, so the pool hands out another buffer
}

TEST_F(VideoFilterRendererTest, VhsMovesWithTheClock) {
    auto stack = std::vector<VideoFilterConfig>{filter(VideoFilterKind::vhs, {{"amount", 1}})};
    auto first = render(frame, stack);
    // The clock has not moved, so this render must repeat the first byte for byte.
    auto same = render(frame, stack);
    clock.advance(1.0);
    auto later = render(frame, stack);
    EXPECT_EQ(maxDifference(*first, *same), 0);
    EXPECT_GT(maxDifference(*first, *later), 0);
}

TEST_F(VideoFilterRendererTest, ThumbnailsAreScaledDownAndDeterministic) {
    auto big = testFrame(1920, 1080);
    auto vhs = std::vector<VideoFilterConfig>{filter(VideoFilterKind::vhs, {{"amount", 1}})};
    QImage first = renderer.thumbnail(*big, vhs, 260);
    // Unlike the output of apply(), a thumbnail must not depend on when it is made.
    clock.advance(3.7);
    QImage second = renderer.thumbnail(*big, vhs, 260);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.width(), 260);
    // The height keeps the aspect ratio: 260 × 1080 / 1920 = 146.25, which becomes 146.
    EXPECT_EQ(first.height(), 146);
    EXPECT_EQ(first, second);

    auto small = testFrame(100, 50);
    // An empty stack still gives an image here, where apply() gives null, and a picture narrower
    // than 260 is not enlarged.
    QImage plain = renderer.thumbnail(*small, {}, 260);
    ASSERT_EQ(plain.size(), QSize(100, 50));
    const QColor c = plain.pixelColor(10, 20);
    const Rgba p = pixel(*small, 10, 20);
    // The source has red 220, green 107 and blue 57 here, so swapped channels would show. Upside
    // down, green would be 142.
    EXPECT_NEAR(c.red(), p.r, 1);
    EXPECT_NEAR(c.green(), p.g, 1);
    EXPECT_NEAR(c.blue(), p.b, 1);
}

}  // namespace
}  // namespace qm
