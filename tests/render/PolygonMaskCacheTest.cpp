/*
 * Checks the cache that turns polygon lists into mask textures: which lists give a mask, when one
 * is reused, and when the cache empties itself. Texture ids show whether two requests shared a
 * mask, and the rasterised count shows whether work was repeated. The last test looks at the
 * rasterised pixels and the hash directly, through static functions.
 */
#include <gtest/gtest.h>

#include "platform/gpu/GpuContext.h"
#include "render/PolygonMaskCache.h"

namespace qm {
namespace {

using Polygons = PolygonMaskCache::Polygons;

// One valid polygon; each different `x` makes a different key.
Polygons triangleAt(double x) { return {{{x, 0.1}, {x + 0.1, 0.1}, {x, 0.3}}}; }

TEST(PolygonMaskCacheTest, PolygonsOfFewerThanThreePointsGiveNoMask) {
    PolygonMaskCache cache(GpuContext::shared());
    EXPECT_FALSE(cache.maskTexture({}));
    EXPECT_FALSE(cache.maskTexture({{{0.1, 0.1}, {0.5, 0.5}}, {{0.2, 0.2}}}));
    EXPECT_EQ(0u, cache.size());
}

TEST(PolygonMaskCacheTest, HitsReuseTheMaskAndTheFiftiethEmptiesTheCache) {
    PolygonMaskCache cache(GpuContext::shared());
    const GpuTexture first = cache.maskTexture(triangleAt(0));
    // Short polygons are dropped before the key is made, so this is the same mask.
    Polygons withNoise = triangleAt(0);
    withNoise.push_back({{0.9, 0.9}});
    EXPECT_EQ(first.id, cache.maskTexture(withNoise).id);
    // Adds 48 masks to the first, which makes 49; the repeat with the short polygon added none.
    for (int i = 1; i < 49; ++i) cache.maskTexture(triangleAt(i / 100.0));
    EXPECT_EQ(49u, cache.size());
    EXPECT_EQ(49u, cache.rasterisedCount());
    // The fiftieth mask clears the others and stays as the only entry, while the rasterised count
    // goes on to 50.
    cache.maskTexture(triangleAt(0.9));
    EXPECT_EQ(1u, cache.size());
    EXPECT_EQ(50u, cache.rasterisedCount());
}

TEST(PolygonMaskCacheTest, HashCollisionsNeverShareAMask) {
    // Every key gets the same hash, so only comparing the polygons themselves can tell the masks
    // apart.
    PolygonMaskCache cache(GpuContext::shared(), [](const Polygons&) { return std::size_t{7}; });
    const GpuTexture a = cache.maskTexture(triangleAt(0.1));
    const GpuTexture b = cache.maskTexture(triangleAt(0.5));
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id, cache.maskTexture(triangleAt(0.1)).id);
    EXPECT_EQ(b.id, cache.maskTexture(triangleAt(0.5)).id);
    EXPECT_EQ(2u, cache.size());
}

TEST(PolygonMaskCacheTest, RasterisesWithRowZeroAtTheTopAndNonZeroWinding) {
    // Two overlapping squares wound the same way: the overlap stays inside.
    const Polygons polygons = {{{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}},
                               {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}};
    const QImage mask = PolygonMaskCache::rasterise(polygons);
    ASSERT_EQ(QSize(1024, 1024), mask.size());
    auto at = [&](double x, double y) {
        return mask.constScanLine(static_cast<int>(y * 1024))[static_cast<int>(x * 1024)];
    };
    EXPECT_EQ(255, at(0.1, 0.1));
    // Lies in both squares, where an even-odd rule would give 0.
    EXPECT_EQ(255, at(0.4, 0.4));
    EXPECT_EQ(0, at(0.9, 0.1));
    // Would be inside if the rows ran from the bottom up.
    EXPECT_EQ(0, at(0.1, 0.9));
    // Zero and minus zero compare equal but differ in their bits, so they must hash alike for
    // equal polygons to find each other.
    EXPECT_EQ(PolygonMaskCache::hashPolygons({{{0.0, 0}, {1, 0}, {1, 1}}}),
              PolygonMaskCache::hashPolygons({{{-0.0, 0}, {1, 0}, {1, 1}}}));
}

}  // namespace
}  // namespace qm
