/*
 * Draws layered scenes through a GPU compositor and judges the pixels in three ways: against
 * stored golden images, against values worked out on the CPU, and against a second drawing that
 * has to be identical. Scene functions build layer lists in fractions of the canvas, so one scene
 * serves several canvas sizes and several tests. The fixture owns the pictures and masks that
 * layers name by ID and hands them over with each plan, so a source must be set or flagged before
 * the render that should see it. The last test draws nothing and follows deferred deletions
 * through the lifetimes of two compositors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "CanvasFixtures.h"
#include "platform/gpu/GpuContext.h"
#include "render/GpuCompositor.h"

namespace qm {
namespace {

using test::FixtureSources;

// Centre and size are fractions of the canvas: {0.5, 0.5} with {1, 1} covers it whole, and a size
// of {0.5, 0.25} is a box of 160 × 45 pixels on a 320 × 180 canvas. Everything not set here keeps
// the default of RenderLayer, so a changed default reaches all the scenes.
RenderLayer layerOf(const std::string& source, Point center, Size size) {
    RenderLayer layer;
    layer.sourceID = source;
    layer.center = center;
    layer.size = size;
    return layer;
}

// The opacity doubles as a marker: the 1080p test skips layers whose opacity equals this one,
// because it lays down a backdrop of its own. A scene layer given 0.35 for another reason would
// silently vanish from that canvas.
RenderLayer background() {
    RenderLayer layer = layerOf("card", {0.5, 0.5}, {1, 1});
    layer.opacity = 0.35f;
    return layer;
}

class GpuCompositorTest : public testing::Test {
  protected:
    // Tests lean on what is absent here as well: "card" has no mask, which the unkeyed fallback
    // test needs, and "no-frame" is not registered, which the missing picture case needs. A mask
    // belongs to the picture of the same ID. The two aspect ratios, 16:9 and 4:3, let fitting
    // differ from filling on a 16:9 canvas.
    GpuCompositorTest() {
        sources.setPicture("card", test::testCard(160, 90));
        sources.setPicture("card43", test::testCard(120, 90));
        sources.setPicture("green", test::greenScreen(160, 90));
        sources.setPicture("cam", test::testCard(160, 90));
        sources.setMask("cam", test::discMask(80, 45, 0.35));
        sources.setPicture("cam2", test::testCard(160, 90));
        sources.setMask("cam2", test::discMask(80, 45, 0.3));
    }

    // Reads the sources as they are at this moment, so two calls with the same plan can differ if
    // a picture, a mask or an opaque flag was changed in between; several tests rely on that.
    QImage render(GpuCompositor& compositor, const RenderPlan& plan) {
        return test::renderCanvas(compositor, plan, sources);
    }

    // GoogleTest builds a new fixture for each test, so pictures replaced or flagged in one test
    // do not carry over to the next.
    FixtureSources sources;
};

// Each feature on its own small canvas, and all of them on one 1080p canvas.
std::vector<RenderLayer> fitAndFill() {
    // At 320 × 180 this box is 160 × 45 pixels, and the 16:9 picture fits into it at 80 × 45. The
    // last layer fits a 4:3 picture into 128 × 72 pixels at 96 × 72, while the filled one takes
    // the whole of an equal box.
    RenderLayer fit = layerOf("card", {0.3, 0.3}, {0.5, 0.25});
    RenderLayer fill = layerOf("card43", {0.7, 0.7}, {0.4, 0.4});
    fill.fill = true;
    RenderLayer fit43 = layerOf("card43", {0.25, 0.75}, {0.4, 0.4});
    return {fit, fill, fit43};
}

std::vector<RenderLayer> cropFlipRotate() {
    RenderLayer layer = layerOf("card", {0.55, 0.5}, {0.5, 0.5});
    // A crop is an origin and a size in fractions of the picture, measured from its top left: this
    // one keeps columns 80 to 159 and rows 0 to 44 of the 160 × 90 card. Crop, flip and rotation
    // share one layer so that a change in the order they are applied shows in the golden.
    layer.cropRect = {{0.5, 0}, {0.5, 0.5}};
    layer.flipHorizontal = true;
    // Radians: half a radian is about 29 degrees, counter-clockwise as seen.
    layer.rotation = 0.5f;
    layer.opacity = 0.8f;
    RenderLayer upsideDown = layerOf("card", {0.2, 0.25}, {0.3, 0.3});
    upsideDown.flipVertical = true;
    return {background(), layer, upsideDown};
}

std::vector<RenderLayer> roundedBorderShadow() {
    RenderLayer layer = layerOf("card", {0.45, 0.45}, {0.6, 0.6});
    // Four different radii, in the order top-right, bottom-right, top-left, bottom-left, so that a
    // mix-up of corners is visible; the zero covers a square corner beside round ones. Lengths are
    // in units of the layer's height: at 108 pixels high, 0.15 is a radius of 16.2 pixels and the
    // 0.04 border is 4.3 pixels wide.
    layer.corners = {0.05f, 0.15f, 0.0f, 0.1f};
    layer.borderWidth = 0.04f;
    layer.borderColor = {1, 0.6f, 0, 1};
    layer.shadowOpacity = 0.9f;
    layer.shadowRadius = 0.06f;
    layer.shadowOffset = {0.05, 0.08};
    // Not made with background(), so the 1080p test keeps it and shrinks it into the scene's cell,
    // where the shadow needs something bright to fall on.
    RenderLayer backdrop = layerOf("card", {0.5, 0.5}, {1, 1});
    backdrop.cropRect = {{0.55, 0.55}, {0.4, 0.4}};
    backdrop.fill = true;
    return {backdrop, layer};
}

// The faint card underneath makes keyed-out green visible as card; over an empty canvas a hole
// would be plain black.
std::vector<RenderLayer> chromaKey() {
    RenderLayer keyed = layerOf("green", {0.5, 0.5}, {0.8, 0.8});
    keyed.keyMode = KeyMode::chroma;
    keyed.keyColor = {0, 1, 0, 1};
    return {background(), keyed};
}

// The two people come from different sources on purpose: segmented layers of one source share the
// blur of the first, so a single source could not show a cut-out and a blurred background side by
// side.
std::vector<RenderLayer> personKey() {
    RenderLayer cut = layerOf("cam", {0.27, 0.5}, {0.5, 0.5});
    cut.keyMode = KeyMode::personSegmentation;
    cut.keySmoothness = 0.1f;
    RenderLayer blurred = layerOf("cam2", {0.73, 0.5}, {0.5, 0.5});
    blurred.keyMode = KeyMode::personSegmentation;
    blurred.backgroundBlur = 0.4f;
    blurred.borderWidth = 0.03f;
    RenderLayer behind = background();
    // Differs from the marker opacity of background(), so this layer stays in the scene when it is
    // placed on the 1080p canvas.
    behind.opacity = 0.2f;
    return {behind, cut, blurred};
}

std::vector<RenderLayer> cornerPin() {
    RenderLayer layer = layerOf("card", {0.5, 0.5}, {1, 1});
    // The corners are canvas fractions in the order top-left, top-right, bottom-left,
    // bottom-right: the first lies at pixel (48, 18) of a 320 × 180 canvas. No two opposite sides
    // are parallel, so the picture has to be drawn in perspective or at least as a general
    // quadrilateral.
    layer.cornerPin = CornerPin{{0.15, 0.1}, {0.85, 0.25}, {0.1, 0.9}, {0.9, 0.7}};
    layer.rotation = 1.0f;  // ignored while pinned
    layer.shadowOpacity = 1;
    return {layer};
}

std::vector<RenderLayer> polygonMasks() {
    RenderLayer exclude = layerOf("card", {0.25, 0.5}, {0.45, 0.45});
    exclude.maskMode = MaskMode::exclude;
    // Polygon points are fractions of the canvas, not of the layer, so a moved layer needs its
    // polygons moved too. The second polygon has just two points and encloses no area; it checks
    // that such input leaves the rest of the mask intact.
    exclude.maskPolygons = {{{0.1, 0.35}, {0.4, 0.35}, {0.25, 0.65}}, {{0.3, 0.3}, {0.35, 0.3}}};
    RenderLayer include = layerOf("card", {0.75, 0.5}, {0.45, 0.45});
    include.maskMode = MaskMode::include;
    include.maskPolygons = {{{0.6, 0.35}, {0.9, 0.35}, {0.9, 0.6}, {0.75, 0.7}, {0.6, 0.6}}};
    return {background(), exclude, include};
}

// The name is both the key of the stored golden image and the label in failure messages, so
// renaming a case makes it look for another golden. The scene is kept as a function, and each call
// builds a fresh list that a test may alter.
struct GoldenCase {
    const char* name;
    std::function<std::vector<RenderLayer>()> layers;
};

// Also read by the opaque picture test, which draws these scenes unflagged and flagged and then
// compares them with the same goldens. A case added here is therefore held to both.
const GoldenCase kGoldenCases[] = {
    {"fit_and_fill", fitAndFill},
    {"crop_flip_rotate", cropFlipRotate},
    {"rounded_border_shadow", roundedBorderShadow},
    {"chroma_key", chromaKey},
    {"person_key_and_blur", personKey},
    {"corner_pin", cornerPin},
    {"polygon_masks", polygonMasks},
};

TEST_F(GpuCompositorTest, SmallCanvasesMatchTheirGoldenImages) {
    // One compositor draws the cases one after another, so state left behind by a scene would show
    // up in the golden of a later one.
    GpuCompositor compositor(GpuContext::shared(), 320, 180);
    for (const auto& c : kGoldenCases) {
        SCOPED_TRACE(c.name);
        const QImage image = render(compositor, RenderPlan{c.layers()});
        // The comparison gives back a text, and an empty one means a match; stating it as an
        // equality puts the explanation into the failure message.
        EXPECT_EQ("", test::compareWithGolden(image, c.name));
    }
}

TEST_F(GpuCompositorTest, FullHdCanvasWithEveryFeatureMatchesItsGoldenImage) {
    // Setting a known ID again replaces the picture for this test. The mask stays smaller than its
    // picture, 256 × 144 against 1280 × 720, with the same 16:9 shape.
    sources.setPicture("card", test::testCard(1280, 720));
    sources.setPicture("cam", test::testCard(1280, 720));
    sources.setMask("cam", test::discMask(256, 144, 0.35));
    GpuCompositor compositor(GpuContext::shared(), 1920, 1080);
    RenderPlan plan;
    // One backdrop for the whole canvas, in place of the scenes' own ones. It has to go in first,
    // since layers are drawn in list order with later ones on top.
    plan.layers.push_back(layerOf("card", {0.5, 0.5}, {1, 1}));
    plan.layers.back().opacity = 0.25f;
    // Shrinks a scene to a third and centres it on (cx, cy), giving a grid of three by three
    // cells. With cx = 1/6 a layer centred at x = 0.3 moves to 1/6 + (0.3 - 0.5) / 3 = 0.1, and a
    // width of 0.5 becomes 0.167.
    auto place = [&](std::vector<RenderLayer> layers, double cx, double cy) {
        for (auto& layer : layers) {
            // Exact comparison of floats is fine here, as both sides come from the same literal
            // without arithmetic.
            if (layer.opacity == background().opacity) continue;
            layer.center = {cx + (layer.center.x - 0.5) / 3, cy + (layer.center.y - 0.5) / 3};
            // Corner radii, border, shadow radius and shadow offset are left alone: they are
            // measured in layer heights and shrink along with the layer.
            layer.size = {layer.size.width / 3, layer.size.height / 3};
            // Mask points live in canvas space and need the same mapping as the centre; left where
            // they were, they would miss the moved layer.
            for (auto& polygon : layer.maskPolygons) {
                for (auto& p : polygon) p = {cx + (p.x - 0.5) / 3, cy + (p.y - 0.5) / 3};
            }
            if (layer.cornerPin) {
                // A pinned layer takes its place from these four points rather than from its
                // centre and size, so they are mapped as well, in place through pointers.
                for (Point* p : {&layer.cornerPin->topLeft, &layer.cornerPin->topRight,
                                 &layer.cornerPin->bottomLeft, &layer.cornerPin->bottomRight}) {
                    *p = {cx + (p->x - 0.5) / 3, cy + (p->y - 0.5) / 3};
                }
            }
            plan.layers.push_back(layer);
        }
    };
    place(fitAndFill(), 1.0 / 6, 1.0 / 6);
    place(cropFlipRotate(), 0.5, 1.0 / 6);
    place(roundedBorderShadow(), 5.0 / 6, 1.0 / 6);
    place(chromaKey(), 1.0 / 6, 0.5);
    place(personKey(), 0.5, 0.5);
    place(cornerPin(), 5.0 / 6, 0.5);
    // The bottom row uses its middle cell alone. With the backdrop the plan ends up with 15
    // layers, which also draws far more layers in one go than the small scenes do.
    place(polygonMasks(), 0.5, 5.0 / 6);
    const QImage image = render(compositor, plan);
    EXPECT_EQ("", test::compareWithGolden(image, "everything_1080p"));
}

// Compares the whole ARGB value, so a black pixel that is not fully opaque counts as lit too.
bool anyLit(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != 0xFF000000u) return true;
        }
    }
    return false;
}

TEST_F(GpuCompositorTest, EmptyCanvasIsOpaqueBlack) {
    GpuCompositor compositor(GpuContext::shared(), 64, 36);
    // Without layers there is nothing to paint over old content, so the render itself has to leave
    // opaque black in the canvas.
    const QImage image = render(compositor, RenderPlan{});
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ASSERT_EQ(0xFF000000u, image.pixel(x, y));
    }
}

TEST_F(GpuCompositorTest, OpacityCutOffAndMissingPicturesDrawNothing) {
    GpuCompositor compositor(GpuContext::shared(), 64, 36);
    auto pool = compositor.makePool();
    // Opacity 0.001 is still cut off and 0.0011 is drawn, which pins the limit from both sides.
    // Values outside 0 to 1 count as well: a negative one draws nothing, and 1.5 does not make the
    // layer disappear.
    struct Case {
        const char* source;
        float opacity;
        bool drawn;
    };
    const Case cases[] = {
        {"card", 0.001f, false}, {"card", 0.0011f, true},   {"card", -1.0f, false},
        {"card", 1.5f, true},    {"no-frame", 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " opacity " << c.opacity);
        RenderLayer layer = layerOf(c.source, {0.5, 0.5}, {0.5, 0.5});
        layer.opacity = c.opacity;
        layer.shadowOpacity = 1;
        layer.borderWidth = 0.1f;
        auto canvas = pool->takeBuffer();
        // The returned collection is how a draw is recognised, because the pixels could not tell:
        // at opacity 0.0011 white adds 255 × 0.0011 = 0.28, less than half a step of an 8-bit
        // channel. For the undrawn cases the image is checked in addition.
        const auto used =
            compositor.render(RenderPlan{{layer}}, *canvas, sources.textures(), sources.masks());
        EXPECT_EQ(c.drawn, !used.empty());
        // Neither the shadow nor the border of a layer without a picture shows.
        if (!c.drawn) {
            EXPECT_FALSE(anyLit(test::canvasImage(*canvas)));
        }
    }
}

TEST_F(GpuCompositorTest, FitKeepsTheSourceAspectAndFillStretches) {
    GpuCompositor compositor(GpuContext::shared(), 320, 180);
    // Pure white makes a pixel's red value divided by 255 the share of it that the layer covers,
    // which the measurement below depends on.
    sources.setPicture("white", [] {
        auto p = PixelBuffer::create(160, 90);
        p->fill(255, 255, 255, 255);
        return p;
    }());
    struct Case {
        bool fill;
        double expectedWidth, expectedHeight;
    };
    // Box (0.5, 0.25) of a 16:9 canvas: fitted, a 16:9 picture of 0.25 × 0.25 (80 × 45 px);
    // filled, the whole box (160 × 45 px).
    for (const Case c : {Case{false, 80, 45}, Case{true, 160, 45}}) {
        SCOPED_TRACE(c.fill ? "fill" : "fit");
        RenderLayer layer = layerOf("white", {0.5, 0.5}, {0.5, 0.25});
        layer.fill = c.fill;
        const QImage image = render(compositor, RenderPlan{{layer}});
        // Edges are antialiased: measure the covered length by intensity.
        double width = 0, height = 0;
        // One row and one column through the middle are enough. Full pixels add 1 and the
        // antialiased ends add fractions: 79 full pixels with two half covered ends still make 80.
        for (int x = 0; x < 320; ++x) width += qRed(image.pixel(x, 90)) / 255.0;
        for (int y = 0; y < 180; ++y) height += qRed(image.pixel(160, y)) / 255.0;
        EXPECT_NEAR(c.expectedWidth, width, 0.6);
        EXPECT_NEAR(c.expectedHeight, height, 0.6);
    }
}

TEST_F(GpuCompositorTest, SegmentedLayersOfOneSourceShareTheFirstBlur) {
    GpuCompositor compositor(GpuContext::shared(), 320, 180);
    // The layers differ in position and, in the second plan, in blur. The first layer's 0.2 holds
    // for both: if the second layer's 0.8 were honoured, or the later value won, the two canvases
    // would differ.
    auto plan = [](float secondBlur) {
        RenderLayer a = layerOf("cam", {0.25, 0.5}, {0.5, 0.5});
        a.keyMode = KeyMode::personSegmentation;
        a.backgroundBlur = 0.2f;
        RenderLayer b = a;
        b.center = {0.75, 0.5};
        b.backgroundBlur = secondBlur;
        return RenderPlan{{a, b}};
    };
    const QImage same = render(compositor, plan(0.2f));
    const QImage mixed = render(compositor, plan(0.8f));
    EXPECT_EQ(same, mixed);
}

// A person key without a mask falls back to the plain picture rather than hiding the layer, and
// the background blur has no effect then either. Using "card" matters, since it is a source
// without a mask.
TEST_F(GpuCompositorTest, PersonLayerWithoutMaskIsDrawnUnkeyed) {
    GpuCompositor compositor(GpuContext::shared(), 320, 180);
    RenderLayer plain = layerOf("card", {0.5, 0.5}, {1, 1});
    RenderLayer segmented = plain;
    segmented.keyMode = KeyMode::personSegmentation;
    segmented.backgroundBlur = 0.5f;
    EXPECT_EQ(render(compositor, RenderPlan{{plain}}), render(compositor, RenderPlan{{segmented}}));
}

TEST_F(GpuCompositorTest, ValuesFromFilesAreHeldToTheirRangesWhenDrawn) {
    GpuCompositor compositor(GpuContext::shared(), 320, 180);
    // These values sit at the upper ends: blur 1, shadow radius 0.25 and border 0.12. The wild
    // layer's 1e6, 1e9 and 40 have to be drawn just as these are, to the bit, so that oversized
    // values neither break the drawing nor change it.
    RenderLayer sane = layerOf("cam", {0.5, 0.5}, {0.6, 0.6});
    sane.keyMode = KeyMode::personSegmentation;
    sane.backgroundBlur = 1;
    sane.shadowOpacity = 1;
    sane.shadowRadius = 0.25f;
    sane.borderWidth = 0.12f;
    RenderLayer wild = sane;
    wild.backgroundBlur = 1e6f;
    wild.shadowRadius = 1e9f;
    wild.borderWidth = 40;
    EXPECT_EQ(render(compositor, RenderPlan{{sane}}), render(compositor, RenderPlan{{wild}}));
}

// With equal colour channels the byte order in the buffer does not matter, and the alpha of 255
// makes the picture opaque in content; the opaque flag is a separate setting.
PixelBufferRef solid(int width, int height, std::uint8_t grey) {
    auto picture = PixelBuffer::create(width, height);
    picture->fill(grey, grey, grey, 255);
    return picture;
}

// The same seed gives the same picture on each run, and different seeds let tests tell pictures
// apart. Neighbouring pixels are unrelated, so sampling even slightly off the right texel changes
// the result, which a smooth picture would hide.
PixelBufferRef noise(int width, int height, unsigned seed = 7) {
    auto picture = PixelBuffer::create(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture->row(y));
        // The generator relies on unsigned overflow wrapping around. Setting the alpha bits
        // affects the stored pixel but not the running seed. Pixels are written as 0xAARRGGBB, the
        // form QImage::pixel returns, so the two can be compared directly.
        for (int x = 0; x < width; ++x)
            row[x] = (seed = seed * 1664525u + 1013904223u) | 0xFF000000u;
    }
    return picture;
}

// A layer's position in its own frame, in units of its height, y downward: `unit` pixels per
// unit on a canvas of the given size, the layer centred and turned by `rotation`.
Point layerLocal(int px, int py, int width, int height, double unit, double rotation) {
    // The added half takes the centre of the pixel, where coverage is sampled. Dividing by `unit`
    // gives layer heights: on a 640 × 360 canvas with 216 pixels per unit, pixel (536, 180) lies
    // 216.5 / 216, about 1.002, to the right.
    const double sx = (px + 0.5 - width / 2.0) / unit, sy = (py + 0.5 - height / 2.0) / unit;
    // Undoes the layer's counter-clockwise turn while y points down. For a quarter turn, a point
    // straight above the centre, (0, -1), gives (1, 0): the right-hand side of the layer, which
    // the turn has brought to the top.
    const double c = std::cos(rotation), s = std::sin(rotation);
    return {sx * c - sy * s, sx * s + sy * c};
}

// The inside of a turned, rounded, bordered, shadowed, translucent layer is drawn apart from its
// edges: where the two meet, no pixel may be left out or blended twice.
TEST_F(GpuCompositorTest, InsideOfADecoratedTurnedLayerIsEvenUpToItsEdgeWork) {
    constexpr int kWidth = 640, kHeight = 360;
    GpuCompositor compositor(GpuContext::shared(), kWidth, kHeight);
    // White under the layer gives the shadow something to darken; on a black canvas a missing or
    // doubled shadow would not show.
    sources.setPicture("white", solid(kWidth, kHeight, 255));
    sources.setPicture("grey", solid(160, 90, 128));
    RenderLayer layer = layerOf("grey", {0.5, 0.5}, {0.6, 0.6});
    layer.fill = true;
    layer.opacity = 0.5f;
    layer.rotation = 0.3f;
    layer.corners = CornerRadii::uniform(0.1f);
    layer.borderWidth = 0.03f;
    layer.shadowOpacity = 0.8f;
    layer.shadowRadius = 0.05f;
    layer.shadowOffset = {0.03, 0.04};
    const QImage image =
        render(compositor, RenderPlan{{layerOf("white", {0.5, 0.5}, {1, 1}), layer}});

    // Layer-local position in units of its height (216 px), y downward; the layer turns
    // counter-clockwise as seen.
    const double unit = 0.6 * kHeight, halfWidth = 0.5 * 16 / 9, halfHeight = 0.5;
    // One and a half pixels, 1.5 / 216 = 0.007 units, keeps antialiased pixels out of the check.
    const double margin = 1.5 / unit;  // just short of any edge work
    // Inside the box, `edge` clear of its sides and `corner` clear of its corners.
    auto insideBox = [&](double x, double y, double cx, double cy, double edge, double corner) {
        // Distances inward from the nearest sides, negative outside the box. Being clear of the
        // corner size in one direction is enough, so just the four corner squares drop out and the
        // remaining area has the shape of a plus.
        const double dx = halfWidth - std::fabs(x - cx), dy = halfHeight - std::fabs(y - cy);
        return dx >= edge + margin && dy >= edge + margin &&
               (dx >= corner + margin || dy >= corner + margin);
    };
    // White under the full shadow (alpha 0.5 × 0.8), then grey at half opacity over it.
    const int expected = static_cast<int>(std::lround(0.5 * 128 + 0.5 * 255 * (1 - 0.4)));
    // Counted so that a mistake in the geometry, which would skip every pixel, cannot let the test
    // pass unnoticed.
    int checked = 0;
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            // The pixel must lie inside both the layer and its shadow, whose box is the same one
            // moved by the offset, so that the shadow has its full strength there.
            const Point p = layerLocal(px, py, kWidth, kHeight, unit, 0.3);
            // The layer's border and corner radius, the shadow's blur and the same radius.
            if (!insideBox(p.x, p.y, 0, 0, 0.03, 0.1) ||
                !insideBox(p.x, p.y, 0.03, 0.04, 0.05, 0.1)) {
                continue;
            }
            ++checked;
            // The sum is 64 + 127.5 × 0.6 = 140.5, so a tolerance of one allows rounding either
            // way. It still catches a seam: a picture left out would give 153, and one blended
            // twice about 134.
            ASSERT_NEAR(expected, qRed(image.pixel(px, py)), 1) << "at " << px << ", " << py;
        }
    }
    EXPECT_GT(checked, 60000);  // the plus-shaped inside of both, about 66000 pixels
}

// The rounded-box distance the shaders draw with, in units of the layer's height, y downward;
// radii (top-right, bottom-right, top-left, bottom-left).
double roundedBoxDistance(Point p, double halfWidth, double halfHeight, const CornerRadii& c) {
    // The quadrant of the point picks the radius; negative y is the top half.
    double r =
        p.x > 0 ? (p.y < 0 ? c.topRight : c.bottomRight) : (p.y < 0 ? c.topLeft : c.bottomLeft);
    // A radius cannot exceed half the shorter side. The narrow case below is 128 × 216 pixels, so
    // its half width is 64 / 216 = 0.296 and its radius of 0.4 is drawn as 0.296.
    r = std::clamp(r, 0.0, std::min(halfWidth, halfHeight));
    // Measures from the box shrunk by the radius and then takes the radius off, giving a negative
    // result inside and a positive one outside. With half sides of 0.5 and a radius of 0.1, the
    // point (0.6, 0) has qx = 0.2 and qy = -0.4, so the distance is 0.2 - 0.1 = 0.1.
    const double qx = std::fabs(p.x) - halfWidth + r, qy = std::fabs(p.y) - halfHeight + r;
    return std::min(std::max(qx, qy), 0.0) + std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) - r;
}

// Needs low below high, since equal bounds divide by zero; callers pass -blur and +blur with a
// positive blur. The result is 0 up to low, 1 from high on and exactly half in the middle.
double smoothstep(double low, double high, double x) {
    const double t = std::clamp((x - low) / (high - low), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// However a decorated layer is cut into draws, each pixel of the canvas is what its shadow and its
// picture make there, worked out here pixel by pixel: nothing left out, blended twice or cut
// short, out to the shadow's faintest tail. Only the one-pixel antialiasing ramps of the outline
// and the border are not compared.
TEST_F(GpuCompositorTest, DecoratedLayersAreTheirShadowAndPictureAtEveryPixel) {
    constexpr int kWidth = 640, kHeight = 360;
    GpuCompositor compositor(GpuContext::shared(), kWidth, kHeight);
    sources.setPicture("white", solid(kWidth, kHeight, 255));
    sources.setPicture("grey", solid(160, 90, 128));
    // Shadow blur and offset, radii and border are in units of the layer's height, unlike the
    // size. Cases flagged opaque have opacity 1; the translucent ones are not flagged, as the
    // shadow shows through them.
    struct Case {
        const char* name;
        Size size;  // of the canvas
        float rotation;
        CornerRadii corners;
        float border;
        float opacity;
        bool opaque;  // the picture is flagged opaque
        float blur;
        Size offset;
    };
    const Case cases[] = {
        {"turned, rounded, bordered, translucent",
         {0.6, 0.6},
         0.3f,
         CornerRadii::uniform(0.1f),
         0.03f,
         0.5f,
         false,
         0.05f,
         {0.03, 0.04}},
        {"small radius, offset past the blur",
         {0.6, 0.6},
         -0.5f,
         CornerRadii::uniform(0.01f),
         0,
         1,
         true,
         0.02f,
         {0.08, -0.06}},
        {"radius past half the side",
         {0.2, 0.6},
         0.7f,
         CornerRadii::uniform(0.4f),
         0.02f,
         1,
         true,
         0.1f,
         {-0.05, 0.05}},
        {"unturned, uneven radii, wide soft shadow",
         {0.5, 0.5},
         0,
         {0.05f, 0.15f, 0, 0.1f},
         0.04f,
         1,
         true,
         0.25f,
         {0.15, 0.1}},
        {"the same, translucent",
         {0.5, 0.5},
         0,
         {0.05f, 0.15f, 0, 0.1f},
         0.04f,
         0.8f,
         false,
         0.25f,
         {0.15, 0.1}},
    };
    // The border is pure blue and the picture an even grey, so red and blue together tell which of
    // the two a pixel shows: 0 and 255 for the border, 128 and 128 for the picture.
    const double borderBlue = 255, picture = 128, shadowOpacity = 0.8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderLayer layer = layerOf("grey", {0.5, 0.5}, c.size);
        layer.fill = true;
        layer.rotation = c.rotation;
        layer.corners = c.corners;
        layer.borderWidth = c.border;
        layer.borderColor = {0, 0, 1, 1};
        layer.opacity = c.opacity;
        layer.shadowOpacity = static_cast<float>(shadowOpacity);
        layer.shadowRadius = c.blur;
        layer.shadowOffset = c.offset;
        sources.setOpaque(c.opaque);
        const QImage image =
            render(compositor, RenderPlan{{layerOf("white", {0.5, 0.5}, {1, 1}), layer}});

        // One unit is the layer's height in pixels. For the first case that is 216, and the half
        // width becomes 0.5 × 0.6 × 640 / 216 = 0.889.
        const double unit = c.size.height * kHeight;
        const double halfWidth = 0.5 * c.size.width * kWidth / unit, halfHeight = 0.5;
        const double ramp = 1.5 / unit;
        int compared = 0;
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                const Point p = layerLocal(px, py, kWidth, kHeight, unit, c.rotation);
                // Distance 0 is the outline and -border the inner edge of the border. Pixels
                // within 1.5 pixels of either are a blend that this model does not reproduce.
                // Without a border the second line does not exist.
                const double d = roundedBoxDistance(p, halfWidth, halfHeight, c.corners);
                if (std::fabs(d) < ramp || (c.border > 0 && std::fabs(d + c.border) < ramp)) {
                    continue;
                }
                // The shadow is the layer's own shape moved by the offset. Subtracting it in the
                // layer's frame means that the offset turns with the layer.
                const Point fromShadow{p.x - c.offset.width, p.y - c.offset.height};
                // Full strength deeper inside than the blur, nothing further out than the blur,
                // and half on the shadow's outline: with opacity 0.5 that is 0.4, 0 and 0.2.
                const double shadow = c.opacity * shadowOpacity *
                                      (1 - smoothstep(-c.blur, c.blur,
                                                      roundedBoxDistance(fromShadow, halfWidth,
                                                                         halfHeight, c.corners)));
                const double under = 255 * (1 - shadow);
                double red = under, blue = under;
                // Inside the outline the layer goes over the shadowed white, and its opacity
                // applies to the border too. With opacity 0.5 over full shadow, 255 × 0.6 = 153
                // lies underneath, so a border pixel becomes red 76.5 and blue 204. At opacity 1
                // the part underneath drops out, which is what allows a hidden shadow to be
                // skipped.
                if (d < 0) {
                    const bool border = d > -c.border;
                    red = c.opacity * (border ? 0 : picture) + (1 - c.opacity) * under;
                    blue = c.opacity * (border ? borderBlue : picture) + (1 - c.opacity) * under;
                }
                ++compared;
                const QRgb got = image.pixel(px, py);
                ASSERT_NEAR(red, qRed(got), 2) << "at " << px << ", " << py;
                ASSERT_NEAR(blue, qBlue(got), 2) << "at " << px << ", " << py;
            }
        }
        // At least nine tenths of the canvas, 207360 of 230400 pixels, has to be compared, so the
        // skipped ramps cannot hollow out the test.
        EXPECT_GT(compared, kWidth * kHeight * 9 / 10);
    }
}

// Opaque pictures let the compositor leave out the shadow and the layers they hide. Every canvas
// stays the same to the bit, where that takes effect (an opaque layer over its shadow and over
// other layers: turned, rounded, offset, pinned, keyed, masked) and where it must not (a
// translucent, keyed or masked layer lets what is below show through).
TEST_F(GpuCompositorTest, OpaquePicturesGiveTheSameCanvasesAsUnflaggedOnes) {
    GpuCompositor compositor(GpuContext::shared(), 320, 180);
    // Takes and returns the layer by value, so a base layer can be decorated and the variants
    // below copied from one another without affecting each other.
    auto shadowed = [](RenderLayer layer) {
        layer.shadowOpacity = 0.9f;
        layer.shadowRadius = 0.05f;
        layer.shadowOffset = {0.04, 0.06};
        return layer;
    };
    RenderLayer turned = shadowed(layerOf("card", {0.45, 0.5}, {0.7, 0.7}));
    turned.rotation = 0.4f;
    turned.corners = {0.05f, 0.15f, 0.0f, 0.1f};
    turned.borderWidth = 0.04f;
    // The border is half transparent: although the picture is opaque, the shadow and the layers
    // below still show through this ring and must be kept there.
    turned.borderColor = {1, 0.6f, 0, 0.5f};
    RenderLayer softAndFar = shadowed(layerOf("card43", {0.5, 0.45}, {0.6, 0.6}));
    softAndFar.rotation = -1.2f;
    softAndFar.corners = CornerRadii::uniform(0.2f);
    softAndFar.shadowRadius = 0.25f;
    softAndFar.shadowOffset = {-0.15, 0.1};
    RenderLayer filled = shadowed(layerOf("card", {0.5, 0.5}, {0.8, 0.5}));
    filled.fill = true;
    filled.cropRect = {{0.1, 0.2}, {0.6, 0.7}};
    filled.flipVertical = true;
    // At 0.03 of the canvas the layer is about 10 × 5 pixels, so little or nothing is left as an
    // inside once its edges are taken off.
    RenderLayer tiny = shadowed(layerOf("card", {0.5, 0.5}, {0.03, 0.03}));
    tiny.rotation = 0.2f;
    RenderLayer translucent = turned;
    translucent.opacity = 0.7f;
    RenderLayer chroma = shadowed(layerOf("green", {0.5, 0.5}, {0.8, 0.8}));
    chroma.rotation = 0.3f;
    chroma.keyMode = KeyMode::chroma;
    chroma.keyColor = {0, 1, 0, 1};
    RenderLayer person = shadowed(layerOf("cam", {0.5, 0.5}, {0.8, 0.8}));
    person.keyMode = KeyMode::personSegmentation;
    RenderLayer blurredPerson = person;
    blurredPerson.backgroundBlur = 0.3f;
    RenderLayer masked = turned;
    masked.maskMode = MaskMode::exclude;
    // The hole lies in the middle of the layer, right where an opaque picture would otherwise hide
    // what is below.
    masked.maskPolygons = {{{0.35, 0.35}, {0.6, 0.35}, {0.6, 0.65}, {0.35, 0.65}}};
    RenderLayer pinned = shadowed(layerOf("card", {0.5, 0.5}, {1, 1}));
    pinned.cornerPin = CornerPin{{0.15, 0.1}, {0.85, 0.25}, {0.1, 0.9}, {0.9, 0.7}};
    // The height is negative, so calculations of the covered area meet reversed top and bottom
    // edges; the canvas has to stay the same with the flag all the same.
    RenderLayer upsideDown = shadowed(layerOf("card", {0.5, 0.5}, {0.8, -0.6}));
    upsideDown.fill = true;
    RenderLayer topLeft = shadowed(layerOf("card", {0.35, 0.4}, {0.5, 0.5}));
    topLeft.rotation = -0.3f;
    topLeft.corners = CornerRadii::uniform(0.08f);
    // Whole-canvas layers, each turned a little further: most of each lies under those above.
    std::vector<RenderLayer> fanned;
    // The turns run from 0.05 to 0.3 radians, and the two pictures alternate so that neighbours in
    // the stack can be told apart. No white layer lies below, so the canvas corners may show the
    // bare canvas.
    for (int i = 0; i < 6; ++i) {
        RenderLayer layer = shadowed(layerOf(i % 2 ? "card" : "card43", {0.5, 0.5}, {1, 1}));
        layer.fill = true;
        layer.rotation = 0.05f * static_cast<float>(i + 1);
        layer.corners = CornerRadii::uniform(0.08f);
        layer.borderWidth = 0.01f;
        fanned.push_back(layer);
    }

    // Bright ground under most of the cases: a shadow or layer left out by mistake would leave a
    // clearly different value.
    const RenderLayer white = layerOf("white", {0.5, 0.5}, {1, 1});
    sources.setPicture("white", solid(320, 180, 255));
    struct Case {
        const char* name;
        std::vector<RenderLayer> layers;
    };
    std::vector<Case> cases = {
        {"turned, rounded, bordered, shadow offset", {white, turned}},
        {"turned the other way, soft shadow far off", {white, softAndFar}},
        {"filled, cropped and flipped", {white, filled}},
        {"too small for an inside", {white, tiny}},
        {"translucent", {white, translucent}},
        {"chroma keyed", {white, chroma}},
        {"person keyed", {white, person}},
        {"person keyed over its blurred picture", {white, blurredPerson}},
        {"masked", {white, masked}},
        {"stacked", {white, softAndFar, turned, translucent}},
        {"opaque layers over each other", {white, turned, softAndFar, topLeft, tiny, filled}},
        {"a layer of negative height over others", {white, turned, upsideDown}},
        {"whole-canvas layers fanned out over each other", fanned},
        {"pinned, keyed and masked layers under opaque ones",
         {white, pinned, chroma, masked, person, topLeft, turned}},
    };
    // The golden scenes join the 14 cases above, which makes 21, bringing in masks, keys and pins
    // in the combinations used elsewhere.
    for (const auto& golden : kGoldenCases) cases.push_back({golden.name, golden.layers()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both drawings use the same compositor and plan, with the flag as the one difference. The
        // images are compared exactly, as leaving out hidden work is not meant to change even
        // rounding.
        sources.setOpaque(false);
        const QImage unflagged = render(compositor, RenderPlan{c.layers});
        sources.setOpaque(true);
        const QImage flagged = render(compositor, RenderPlan{c.layers});
        EXPECT_EQ(unflagged, flagged);
    }
    // The goldens hold with the flag too.
    for (const auto& golden : kGoldenCases) {
        // The flag is still set from the last turn of the loop above; this part depends on that
        // order.
        SCOPED_TRACE(golden.name);
        EXPECT_EQ("", test::compareWithGolden(render(compositor, RenderPlan{golden.layers()}),
                                              golden.name));
    }
}

// One compositor draws the program, studio and thumbnail canvases in turn: whatever sizes it went
// through before, an opaque stack comes out as it does from a compositor that draws only that size.
TEST_F(GpuCompositorTest, CanvasesOfSeveralSizesInTurnAreEachDrawnAsAlone) {
    // The flag lets the compositor work out what the opaque layers hide, and that depends on the
    // canvas size. Both turned layers overlap, so one really hides part of the other.
    sources.setOpaque(true);
    RenderLayer lower = layerOf("card", {0.4, 0.45}, {0.7, 0.7});
    lower.rotation = 0.3f;
    lower.shadowOpacity = 0.8f;
    RenderLayer upper = lower;
    upper.center = {0.6, 0.55};
    upper.rotation = -0.2f;
    upper.corners = CornerRadii::uniform(0.1f);
    const RenderPlan plan{{background(), lower, upper}};
    // The sizes go down, to portrait and up again, so width and height change in opposite
    // directions at times, and buffers kept from a larger canvas would be used for a smaller one.
    const std::pair<int, int> sizes[] = {{320, 180}, {160, 90}, {180, 320}, {256, 144}, {96, 54}};
    // Starts at 1 × 1, so that even the first canvas is reached by a change of size.
    GpuCompositor shared(GpuContext::shared(), 1, 1);
    // The second round comes back to 320 × 180 from 96 × 54 and meets sizes drawn before, where
    // something kept from the earlier visit could be stale.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [width, height] : sizes) {
            SCOPED_TRACE(std::to_string(width) + "×" + std::to_string(height));
            GpuCompositor alone(GpuContext::shared(), width, height);
            // The size has to be set before the render; the other compositor gets the same size
            // when it is made.
            shared.setCanvasSize(width, height);
            EXPECT_EQ(render(alone, plan), render(shared, plan));
        }
    }
}

// A clear picture flagged opaque shows where its shadow and the layer below were left out: a
// large part of the layer, and only where an opaque layer certainly covers the canvas (inside its
// turned box, clear of its border and of the squares of its rounded corners).
TEST_F(GpuCompositorTest, ShadowAndLayersBelowAreLeftOutOnlyWhereAnOpaqueLayerCoversThem) {
    constexpr int kWidth = 640, kHeight = 360;
    constexpr double kRotation = 0.3;
    GpuCompositor compositor(GpuContext::shared(), kWidth, kHeight);
    sources.setPicture("white", solid(kWidth, kHeight, 255));
    // The handle is kept because the flag is set on this very buffer between the two drawings. The
    // white picture's flag is not touched.
    auto clear = PixelBuffer::create(160, 90);
    sources.setPicture("clear", clear);
    RenderLayer layer = layerOf("clear", {0.5, 0.5}, {0.6, 0.6});
    layer.fill = true;
    layer.rotation = static_cast<float>(kRotation);
    layer.corners = CornerRadii::uniform(0.1f);
    layer.borderWidth = 0.03f;
    layer.shadowOpacity = 0.5f;  // the white below shows through it
    layer.shadowRadius = 0.05f;
    layer.shadowOffset = {0.03, 0.04};
    const RenderPlan plan{{layerOf("white", {0.5, 0.5}, {1, 1}), layer}};
    // Drawn first without the flag, so it holds the white and the shadow seen through the clear
    // picture. The plan is the same for both drawings, so a difference can come from the flag
    // alone.
    const QImage shadowed = render(compositor, plan);
    clear->setOpaque(true);
    const QImage leftOut = render(compositor, plan);

    const double unit = 0.6 * kHeight, halfWidth = 0.5 * 16 / 9, halfHeight = 0.5;
    const double border = 0.03, corner = 0.1;
    // More than 0.95 × 1.54 × 216², about 68000 pixels, have to differ, so a compositor that
    // leaves nothing out fails as well.
    int differing = 0;
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            if (shadowed.pixel(px, py) == leftOut.pixel(px, py)) continue;
            ++differing;
            const Point p = layerLocal(px, py, kWidth, kHeight, unit, kRotation);
            // Distances inward from the sides, without the margin used for the evenness check:
            // work may be skipped right up to the border, but not in it. In a corner square, where
            // both distances are below 0.1, nothing may be skipped.
            const double dx = halfWidth - std::fabs(p.x), dy = halfHeight - std::fabs(p.y);
            ASSERT_TRUE(dx >= border && dy >= border && (dx >= corner || dy >= corner))
                << "at " << px << ", " << py;
        }
    }
    // The layer's plus-shaped inside, about 1.54 square units, all of it over some shadow.
    EXPECT_GT(differing, static_cast<int>(0.95 * 1.54 * unit * unit));
}

// A picture shown unturned at exactly its own size on whole pixels gives the canvas its very
// texels, cropped, moved or flipped.
TEST_F(GpuCompositorTest, PictureDrawnOneToOneKeepsItsExactPixels) {
    constexpr int kWidth = 320, kHeight = 180;
    GpuCompositor compositor(GpuContext::shared(), kWidth, kHeight);
    const PixelBufferRef picture = noise(kWidth, kHeight);
    sources.setPicture("noise", picture);
    // The integers say where the shown part starts in the picture and on the canvas. For the
    // second case the crop starts at 0.25 × 320 = 80 and 0.5 × 180 = 90, and the 160 × 90 layer
    // centred at (96, 108) starts at 96 - 80 = 16 and 108 - 45 = 63. A centre that put the edges
    // between pixels would blend texels and break the exact match.
    struct Case {
        const char* name;
        Rect crop;
        Point center;
        bool flip;
        int sourceLeft, sourceTop, canvasLeft, canvasTop, width, height;
    };
    const Case cases[] = {
        {"whole", {{0, 0}, {1, 1}}, {0.5, 0.5}, false, 0, 0, 0, 0, kWidth, kHeight},
        {"cropped and moved",
         {{0.25, 0.5}, {0.5, 0.5}},
         {0.3, 0.6},
         false,
         80,
         90,
         16,
         63,
         160,
         90},
        {"flipped", {{0, 0}, {1, 1}}, {0.5, 0.5}, true, 0, 0, 0, 0, kWidth, kHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Picture and canvas have the same size, so a layer as large as its crop is shown at a
        // scale of one to one.
        RenderLayer layer = layerOf("noise", c.center, {c.crop.width(), c.crop.height()});
        layer.cropRect = c.crop;
        layer.flipHorizontal = c.flip;
        const QImage image = render(compositor, RenderPlan{{layer}});
        for (int y = 0; y < c.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(picture->row(c.sourceTop + y));
            for (int x = 0; x < c.width; ++x) {
                // Mirrored within the shown part: for the flipped case canvas column 0 takes
                // picture column 319.
                const int sourceX = c.flip ? c.width - 1 - x : x;
                ASSERT_EQ(row[c.sourceLeft + sourceX],
                          image.pixel(c.canvasLeft + x, c.canvasTop + y))
                    << "at " << x << ", " << y;
            }
        }
    }
}

// Plain layers over one quad are blended in one pass, several at a time: the canvas is what
// drawing them one by one over each other gives, in order, each with its opacity, crop and flip.
TEST_F(GpuCompositorTest, PlainLayersOverOneQuadAreBlendedInTheirOrder) {
    constexpr int kWidth = 64, kHeight = 36;
    GpuCompositor compositor(GpuContext::shared(), kWidth, kHeight);
    // Kept here as well as in the sources, because the expected canvas is computed from their
    // texels below. The fourth is half as wide and high as the canvas.
    const PixelBufferRef pictures[] = {noise(kWidth, kHeight, 1), noise(kWidth, kHeight, 2),
                                       noise(kWidth, kHeight, 3),
                                       noise(kWidth / 2, kHeight / 2, 4)};
    for (int i = 0; i < 4; ++i) sources.setPicture("noise" + std::to_string(i), pictures[i]);
    struct Layer {
        int picture;
        float opacity;
        bool flipHorizontal = false, flipVertical = false;
    };
    // More than one draw takes, and more than the most one draw blends; the small picture in
    // the middle, on a quad of its own, parts the rest.
    const Layer layers[] = {{2, 0.9f},
                            {1, 0.2f, false, true},
                            {0, 0.7f, true},
                            {2, 0.4f},
                            {0, 0.8f},
                            {1, 0.5f, true},
                            {2, 0.3f},
                            {0, 0.6f, false, true},
                            {1, 0.4f},
                            {3, 0.7f, true},
                            {2, 0.5f, true, true}};
    RenderPlan plan;
    for (const Layer& l : layers) {
        // At half the canvas size the 32 × 18 picture is also shown one to one, starting at pixel
        // (16, 9), so no filtering enters the comparison.
        const bool small = l.picture == 3;
        RenderLayer layer = layerOf("noise" + std::to_string(l.picture), {0.5, 0.5},
                                    small ? Size{0.5, 0.5} : Size{1, 1});
        layer.opacity = l.opacity;
        layer.flipHorizontal = l.flipHorizontal;
        layer.flipVertical = l.flipVertical;
        plan.layers.push_back(layer);
    }
    const QImage image = render(compositor, plan);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Starts from opaque black like an empty canvas, with channels in the byte order of
            // the pictures so that one index serves both.
            double canvas[4] = {0, 0, 0, 255};  // B, G, R, A
            for (const Layer& l : layers) {
                const PixelBuffer& picture = *pictures[l.picture];
                const int left = (kWidth - picture.width()) / 2,
                          top = (kHeight - picture.height()) / 2;
                int u = x - left, v = y - top;
                // Outside the small picture the layer leaves the pixel alone; the full-size ones
                // pass this check everywhere.
                if (u < 0 || v < 0 || u >= picture.width() || v >= picture.height()) continue;
                if (l.flipHorizontal) u = picture.width() - 1 - u;
                if (l.flipVertical) v = picture.height() - 1 - v;
                const std::uint8_t* texel = picture.row(v) + 4 * u;
                // Colour is weighted by opacity and what lies below by the rest. A texel of 200 at
                // 0.9 over black gives 180; then 100 at 0.2 gives 20 + 180 × 0.8 = 164. Rounding
                // after each layer follows an 8-bit canvas written once per layer.
                const double alpha = texel[3] * l.opacity / 255;
                for (int c = 0; c < 4; ++c)
                    canvas[c] = std::round(texel[c] * l.opacity + canvas[c] * (1 - alpha));
            }
            const unsigned drawn = image.pixel(x, y);
            // Unpacks 0xAARRGGBB into blue, green, red, alpha; the shifts bind tighter than the
            // masks.
            const int channels[4] = {int(drawn & 0xFF), int(drawn >> 8 & 0xFF),
                                     int(drawn >> 16 & 0xFF), int(drawn >> 24)};
            // A pass that blends several layers need not round between them as the model does, so
            // the results may drift apart by a few steps, while a wrong order, flip or opacity on
            // noise would be far off.
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(channels[c], canvas[c], 3)
                    << "channel " << c << " at " << x << ", " << y;
        }
    }
}

// What other threads free waits for a compositor's draw, but a studio whose compositors never
// draw (or are gone) must not keep it: models made one after another would pile up canvases.
TEST(GpuCompositorLife, QueuedDeletionsRunWhenTheFirstCompositorIsMadeOrTheLastEnds) {
    // The context is shared by the whole process, so the counts hold only while no compositor is
    // alive at the start. Those in the other tests are locals and end with their test.
    auto& context = GpuContext::shared();
    int ran = 0;
    // The queued work holds `ran` by reference and so has to run before this test returns, which
    // the last check confirms.
    const auto queue = [&] { context.deleteLater([&] { ++ran; }); };

    queue();
    auto first = std::make_unique<GpuCompositor>(context, 16, 9);
    EXPECT_EQ(ran, 1) << "made while no compositor existed";

    // The queue is empty when the second compositor is made, so the work queued after it can be
    // run only by an ending or a draw, and there is no draw here.
    auto second = std::make_unique<GpuCompositor>(context, 16, 9);
    queue();
    second.reset();
    EXPECT_EQ(ran, 1) << "another compositor may still be drawing";
    // The order matters: ending the second left the work waiting because the first was still
    // alive, and this one is the last.
    first.reset();
    EXPECT_EQ(ran, 2) << "the last compositor ended";
}

}  // namespace
}  // namespace qm
