/*
 * Checks the scaler on pictures whose result is known in advance: a solid colour must survive any
 * change of size, and a checkerboard must average to grey.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/capture/BgraScaler.h"

namespace qm {
namespace {

struct Picture {
    // The view points into pixels, which is declared first so that its buffer exists when the view
    // takes the address. A copied Picture would still view the original's buffer.
    Picture(int width, int height, std::size_t padding = 0)
        : pixels((std::size_t(width) * 4 + padding) * height, 0),
          view{pixels.data(), std::size_t(width) * 4 + padding, width, height} {}
    void set(int x, int y, std::uint32_t bgra) { std::memcpy(view.row(y) + 4 * x, &bgra, 4); }
    std::uint32_t at(int x, int y) const {
        std::uint32_t bgra;
        std::memcpy(&bgra, view.row(y) + 4 * x, 4);
        return bgra;
    }
    std::vector<std::uint8_t> pixels;
    BgraImageView view;
};

TEST(BgraScaler, KeepsSolidColoursAndAveragesNeighbours) {
    struct Case {
        int sourceWidth, sourceHeight, targetWidth, targetHeight;
    };
    for (const auto& c : {Case{1920, 1080, 1280, 720}, Case{300, 5000, 64, 1080}, Case{4, 4, 9, 7},
                          Case{8, 8, 8, 8}}) {
        SCOPED_TRACE(std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight));
        // The 64 padding bytes after each source row stay 0, so a scaler that took width * 4 as
        // the row length would mix black into the colour.
        Picture source(c.sourceWidth, c.sourceHeight, 64), target(c.targetWidth, c.targetHeight);
        for (int y = 0; y < c.sourceHeight; ++y) {
            for (int x = 0; x < c.sourceWidth; ++x) source.set(x, y, 0xff3080c0);
        }
        BgraScaler scaler;
        scaler.scale(source.view, target.view);
        for (int y = 0; y < c.targetHeight; ++y) {
            for (int x = 0; x < c.targetWidth; ++x) ASSERT_EQ(target.at(x, y), 0xff3080c0u);
        }
    }

    // Halving a black and white checkerboard gives mid grey in every channel.
    Picture checker(4, 4), half(2, 2);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) checker.set(x, y, (x + y) % 2 ? 0xffffffff : 0x00000000);
    }
    BgraScaler scaler;
    scaler.scale(checker.view, half.view);
    for (int channel = 0; channel < 4; ++channel) {
        // Pixel (1,1) covers two white and two black source pixels: (255 + 255 + 0 + 0) / 4 =
        // 127.5, hence the tolerance of 1.
        EXPECT_NEAR(half.view.row(1)[4 + channel], 128, 1) << channel;
    }
}

}  // namespace
}  // namespace qm
