#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

// An 8-bit single-channel picture, rows packed without padding: a person mask, in which bright
// pixels are the person and dark pixels the background. Published masks are shared read-only.
class MaskBuffer {
  public:
    MaskBuffer(int width, int height)
        : width_(width), height_(height), bytes_(byteCount(width, height)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t bytesPerRow() const { return static_cast<std::size_t>(width_); }

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::uint8_t* row(int y) { return bytes_.data() + bytesPerRow() * static_cast<std::size_t>(y); }
    const std::uint8_t* row(int y) const {
        return bytes_.data() + bytesPerRow() * static_cast<std::size_t>(y);
    }
    std::uint8_t at(int x, int y) const { return row(y)[x]; }

  private:
    static std::size_t byteCount(int width, int height) {
        return width > 0 && height > 0 ? static_cast<std::size_t>(width) * height : 0;
    }

    int width_;
    int height_;
    std::vector<std::uint8_t> bytes_;
};

using MaskBufferRef = std::shared_ptr<const MaskBuffer>;

}  // namespace qm
