/*
 * Checks the cache that keeps reduced copies of pictures drawn small. A layer's drawn scale
 * decides how many halvings a copy gets, and a copy is made only once the same picture has been
 * asked for over enough ticks. Each tick is a request followed by endTick, which also ages copies
 * nobody asks for. The last test draws a canvas both ways through the compositor and compares the
 * results.
 */
#include <gtest/gtest.h>

#include "CanvasFixtures.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/TextureUploadCache.h"
#include "render/GpuCompositor.h"
#include "render/ReducedPictureCache.h"
#include "scene/RenderPlan.h"

namespace qm {
namespace {

TEST(ReducedPictureCache, APictureIsHalvedOnceForEachFactorOfTwoBelowHalfItsSize) {
    struct Case {
        double scale;
        int halvings;
    };
    // With n halvings the copy is 1 / 2^n of the picture and never smaller than it is drawn: 0.26
    // stops at one, 0.25 allows two. The count stops at 3, so 0.01 gets no more than 0.125 does.
    for (const Case& c : {Case{1.0, 0}, Case{0.51, 0}, Case{0.5, 1}, Case{0.26, 1}, Case{0.25, 2},
                          Case{0.125, 3}, Case{0.01, 3}}) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(c.halvings, ReducedPictureCache::halvingsFor(c.scale));
    }
}

TEST(ReducedPictureCache, TheDrawnScaleIsTheLayersQuadOverItsCropOnEitherAxis) {
    struct Case {
        const char* name;
        bool fill;
        Size size;
        Rect crop;
        int targetWidth, targetHeight;
        double scale;
    };
    const Rect whole{0, 0, 1, 1};
    // Fitting takes the smaller of the two axis ratios and filling the larger: on 270x480 these
    // are 270 / 1920 and 480 / 1080. The left half is 960x1080 pixels, so on 800x450 its height is
    // the limit. An empty crop gives 1, which asks for no reduction.
    const Case cases[] = {
        {"whole canvas", false, {1, 1}, whole, 800, 450, 800.0 / 1920},
        {"fitted across a 9:16 canvas", false, {1, 1}, whole, 270, 480, 270.0 / 1920},
        {"filling a 9:16 canvas", true, {1, 1}, whole, 270, 480, 480.0 / 1080},
        {"left half fitted", false, {1, 1}, {0, 0, 0.5, 1}, 800, 450, 450.0 / 1080},
        {"a third of the canvas", false, {0.3, 0.3}, whole, 800, 450, 0.3 * 800 / 1920},
        {"empty crop", false, {1, 1}, {0, 0, 0, 1}, 800, 450, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderLayer layer;
        layer.fill = c.fill;
        layer.size = c.size;
        layer.cropRect = c.crop;
        EXPECT_NEAR(c.scale, drawnScale(layer, c.targetWidth, c.targetHeight, 1920, 1080), 1e-4);
    }
}

class ReducedPictureCacheTest : public testing::Test {
  protected:
    ReducedPictureCacheTest() { context.makeCurrent(); }

    GpuTexture upload(const PixelBufferRef& picture) {
        // All uploads share one key, so a new picture replaces the last, while the same picture
        // keeps its texture.
        return context.textureCache().bgraTexture("reduced.test", picture);
    }
    // Asks for `picture` at `scale` on `ticks` ticks in a row; the texture of the last.
    GpuTexture askOver(int ticks, const PixelBufferRef& picture, double scale = 0.3) {
        GpuTexture texture;
        for (int i = 0; i < ticks; ++i) {
            texture = cache.texture("source", picture, upload(picture), scale);
            // The cache measures time only by these calls, so each request here counts as one
            // tick.
            cache.endTick();
        }
        return texture;
    }

    GpuContext& context = GpuContext::shared();
    // Declared after `context`, which it is built from.
    ReducedPictureCache cache{context};
};

TEST_F(ReducedPictureCacheTest, OnlyAPictureThatStaysTheSameIsCopiedAndTheCopyKeepsItsSize) {
    const PixelBufferRef still = test::testCard(64, 36);
    const GpuTexture full = upload(still);
    // The first kSteadyTicks requests return the picture itself; the next one returns a copy.
    EXPECT_EQ(full.id, askOver(ReducedPictureCache::kSteadyTicks, still).id);
    const GpuTexture copy = askOver(1, still);
    EXPECT_NE(full.id, copy.id);
    // The copy reports the size of the full picture although its texture is smaller, so layout
    // does not change when it takes over.
    EXPECT_EQ(64, copy.width);
    EXPECT_EQ(36, copy.height);
    // Large enough on the canvas: the picture itself.
    EXPECT_EQ(full.id, askOver(1, still, 0.6).id);

    // A live picture, new on every tick, is never copied.
    for (int i = 0; i < 3 * ReducedPictureCache::kSteadyTicks; ++i) {
        const PixelBufferRef frame = test::testCard(64, 36);
        EXPECT_EQ(upload(frame).id, askOver(1, frame).id) << "tick " << i;
    }
}

TEST_F(ReducedPictureCacheTest, CopiesGoWithANewPictureAndWhenUnusedForAWhile) {
    const PixelBufferRef still = test::testCard(64, 36);
    // The weak pointer watches the copy without keeping it alive. The returned texture is a
    // temporary, so after this line the cache alone decides how long the copy lives.
    std::weak_ptr<const void> copy = askOver(ReducedPictureCache::kSteadyTicks + 1, still).owner;
    ASSERT_FALSE(copy.expired());
    // Equal pixels in another buffer are a new picture, and the old copy goes at once.
    askOver(1, test::testCard(64, 36));
    EXPECT_TRUE(copy.expired());

    // The count of steady ticks starts again after the change, so the full run is needed for a
    // second copy.
    copy = askOver(ReducedPictureCache::kSteadyTicks + 1, still).owner;
    // Stops one tick short of the limit, so the two checks around the next endTick pin the exact
    // tick.
    for (int i = 1; i < ReducedPictureCache::kForgetTicks; ++i) cache.endTick();
    EXPECT_FALSE(copy.expired());
    cache.endTick();
    EXPECT_TRUE(copy.expired());
}

// Drawn small, the copy looks as the picture does: the same colours in the same places (a
// copy sampled with the wrong channel order or upside down would not).
TEST_F(ReducedPictureCacheTest, ACanvasDrawnFromTheCopyLooksAsOneDrawnFromThePicture) {
    const PixelBufferRef card = test::testCard(1920, 1080);
    GpuCompositor compositor(context, 1920, 1080);
    // 240x135 is an eighth of the card on each axis, which is the scale of 0.125 asked for below:
    // three halvings.
    auto pool = GpuPixelBufferPool::create(context, 240, 135, 2);
    RenderPlan plan;
    plan.layers.emplace_back();
    plan.layers[0].sourceID = "card";
    auto draw = [&](bool reduced) {
        auto canvas = pool->takeBuffer();
        compositor.render(plan, *canvas,
                          [&](const RenderLayer&) {
                              const GpuTexture full = upload(card);
                              return reduced ? cache.texture("source", card, full, 0.125) : full;
                          },
                          {});
        return test::canvasImage(*canvas);
    };
    const QImage direct = draw(false);
    // These requests use the default scale of 0.3. The steady count belongs to the picture and not
    // to the scale, so the request at 0.125 in the next draw gets a copy straight away.
    askOver(ReducedPictureCache::kSteadyTicks, card);
    const QImage reduced = draw(true);
    const auto difference = test::differenceOf(direct, reduced);
    // Halving and direct sampling filter differently, so small differences are allowed; swapped
    // channels or flipped rows would push the mean far higher.
    EXPECT_LT(difference.mean, 1.0);
    EXPECT_GT(difference.largest, 0);  // drawn from the copy indeed
}

}  // namespace
}  // namespace qm
