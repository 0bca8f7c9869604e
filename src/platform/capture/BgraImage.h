#pragma once

#include <cstddef>
#include <cstdint>

namespace qm {

// A view of 32-bit BGRA pixels owned by someone else, rows `bytesPerRow` apart. The capture
// layers draw into views that their callers hand them, so they never depend on how the
// caller keeps its pictures.
struct BgraImageView {
    std::uint8_t* data = nullptr;
    std::size_t bytesPerRow = 0;
    int width = 0;
    int height = 0;

    std::uint8_t* row(int y) const { return data + bytesPerRow * static_cast<std::size_t>(y); }
};

}  // namespace qm
