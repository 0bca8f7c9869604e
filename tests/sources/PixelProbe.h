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

// An opaque colour of components 0…1 as the premultiplied bytes it is stored as.
inline Bgra opaque(double r, double g, double b) {
    const auto byte = [](double v) { return static_cast<int>(v * 255 + 0.5); };
    return {byte(b), byte(g), byte(r), 255};
}

}  // namespace qm::test
