#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "GuiApplication.h"
#include "base/PixelBuffer.h"

namespace qm::test {

// One BGRA pixel as stored (premultiplied).
struct Bgra {
    int b = 0, g = 0, r = 0, a = 0;
    bool near(const Bgra& o, int tolerance) const {
        return std::abs(b - o.b) <= tolerance && std::abs(g - o.g) <= tolerance &&
               std::abs(r - o.r) <= tolerance && std::abs(a - o.a) <= tolerance;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Bgra& p) {
    return out << "BGRA(" << p.b << ", " << p.g << ", " << p.r << ", " << p.a << ")";
}

// The pixel in column `x`, row `y` (row 0 is the top of the picture).
inline Bgra pixelAt(const PixelBuffer& buffer, int x, int y) {
    buffer.waitUntilReady();
    const std::uint8_t* p = buffer.row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The centre pixel as 0xRRGGBB, or -1 without a picture.
inline long centreRgb(const PixelBufferRef& buffer) {
    if (!buffer) return -1;
    const Bgra p = pixelAt(*buffer, buffer->width() / 2, buffer->height() / 2);
    return (long(p.r) << 16) | (long(p.g) << 8) | p.b;
}

// A hash of every byte of the picture, to tell pictures apart.
inline std::uint64_t pixelChecksum(const PixelBuffer& buffer) {
    buffer.waitUntilReady();
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < buffer.height(); ++y) {
        const std::uint8_t* row = buffer.row(y);
        for (int i = 0; i < buffer.width() * 4; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return hash;
}

// An opaque colour of components 0…1 as the premultiplied bytes it is stored as.
inline Bgra opaque(double r, double g, double b) {
    const auto byte = [](double v) { return static_cast<int>(v * 255 + 0.5); };
    return {byte(b), byte(g), byte(r), 255};
}

}  // namespace qm::test
