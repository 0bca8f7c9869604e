#include <gtest/gtest.h>

#include "sources/PixelBufferRecycler.h"

namespace qm {
namespace {

TEST(PixelBufferRecycler, ReusesOnlyPicturesThatNobodyHolds) {
    PixelBufferRecycler recycler(2);
    auto first = recycler.take(64, 32);
    const auto* firstAddress = first.get();
    auto second = recycler.take(64, 32);
    EXPECT_NE(second.get(), firstAddress);  // the first is still held

    // Whoever had it marked it opaque; it comes back unmarked for the next picture.
    first->setOpaque(true);
    first.reset();
    {
        const auto reused = recycler.take(64, 32);
        EXPECT_EQ(reused.get(), firstAddress);
        EXPECT_FALSE(reused->opaque());
    }

    // A new size never gets an old picture.
    second.reset();
    auto resized = recycler.take(32, 64);
    EXPECT_EQ(resized->width(), 32);
    EXPECT_EQ(resized->height(), 64);

    // Past its capacity it still hands out pictures, it just does not keep them.
    auto a = recycler.take(8, 8), b = recycler.take(8, 8), c = recycler.take(8, 8);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(b.get(), c.get());
}

}  // namespace
}  // namespace qm
