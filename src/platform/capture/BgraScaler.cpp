/*
 * Resizes BGRA pictures in two bilinear steps: for each target row it blends two source rows into
 * `blendedRow_`, then blends pairs of pixels from that row using the positions and weights cached
 * in `columns_`. Pictures of equal size are copied.
 */
#include "platform/capture/BgraScaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qm {
namespace {

struct Tap {
    int first;
    int second;
    std::uint32_t weight;  // of `second`, 0..256
};

// The two source samples around the centre of target sample `index`.
Tap tap(int index, int sourceSize, int targetSize) {
    // Pixel centres are aligned, hence the halves. Shrinking 4 samples to 2, index 0 lands at 0.5,
    // giving samples 0 and 1 with weight 128. Growing 2 to 4, index 0 lands at -0.25 and is
    // clamped to 0.
    const double centre = (index + 0.5) * sourceSize / targetSize - 0.5;
    const double clamped = std::clamp(centre, 0.0, double(sourceSize - 1));
    const int first = int(std::floor(clamped));
    const int second = std::min(first + 1, sourceSize - 1);
    return {first, second, std::uint32_t(std::lround((clamped - first) * 256))};
}

// Blends two BGRA pixels, two channels per multiply: each 16-bit lane holds at most 255 × 256.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weightOfB) {
    // The weights add up to 256, so the shift by 8 restores the scale and blending two equal
    // pixels changes nothing.
    const std::uint32_t weightOfA = 256 - weightOfB;
    const std::uint32_t redBlue =
        (((a & 0x00ff00ffu) * weightOfA + (b & 0x00ff00ffu) * weightOfB) >> 8) & 0x00ff00ffu;
    // Alpha and green are shifted down first, so their products stay inside the 32 bits.
    const std::uint32_t alphaGreen =
        ((((a >> 8) & 0x00ff00ffu) * weightOfA + ((b >> 8) & 0x00ff00ffu) * weightOfB) >> 8) &
        0x00ff00ffu;
    return redBlue | (alphaGreen << 8);
}

}  // namespace

void BgraScaler::scale(const BgraImageView& source, const BgraImageView& target) {
    if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0) {
        return;
    }
    if (source.width == target.width && source.height == target.height) {
        // Copied row by row because the two views may have different `bytesPerRow`.
        for (int y = 0; y < target.height; ++y) {
            std::memcpy(target.row(y), source.row(y), std::size_t(target.width) * 4);
        }
        return;
    }
    // The table depends only on the two widths, so a new height alone keeps it. `sourceWidth_`
    // starts at 0, which forces a build on first use.
    if (int(columns_.size()) != target.width || sourceWidth_ != source.width) {
        columns_.resize(std::size_t(target.width));
        for (int x = 0; x < target.width; ++x) {
            const Tap t = tap(x, source.width, target.width);
            columns_[std::size_t(x)] = {t.first, t.second, t.weight};
        }
        sourceWidth_ = source.width;
    }
    // As wide as the source, because the column entries are source pixel indices.
    blendedRow_.resize(std::size_t(source.width));
    for (int y = 0; y < target.height; ++y) {
        // Rows first, over contiguous memory, then columns from the blended row.
        const Tap rows = tap(y, source.height, target.height);
        const auto* top = reinterpret_cast<const std::uint32_t*>(source.row(rows.first));
        const auto* bottom = reinterpret_cast<const std::uint32_t*>(source.row(rows.second));
        std::uint32_t* blended = blendedRow_.data();
        for (int x = 0; x < source.width; ++x) blended[x] = blend(top[x], bottom[x], rows.weight);
        auto* out = reinterpret_cast<std::uint32_t*>(target.row(y));
        for (const Column& column : columns_) {
            *out++ = blend(blended[column.left], blended[column.right], column.weight);
        }
    }
}

}  // namespace qm
