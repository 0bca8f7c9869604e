/*
 * Allocates and frees the zeroed, aligned memory behind a picture, with rows padded by `create`.
 */
#include "base/PixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace qm {

namespace {
constexpr std::size_t kAlignment = 64;

std::size_t paddedRow(int width) {
    const std::size_t bytes = static_cast<std::size_t>(width) * 4;
    // Rounds up to a whole multiple: a width of 100 needs 400 bytes and gets 448, while 16 needs
    // 64 and stays at 64.
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}
}  // namespace

std::shared_ptr<PixelBuffer> PixelBuffer::create(int width, int height) {
    // `make_shared` could not reach the protected constructor.
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(width, height, paddedRow(width)));
}

PixelBuffer::PixelBuffer(int width, int height, std::size_t bytesPerRow)
    : width_(width), height_(height), bytesPerRow_(bytesPerRow) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("PixelBuffer needs a positive size");
    // `aligned_alloc` expects a size that is a multiple of the alignment, which padded rows
    // provide.
    data_ = static_cast<std::uint8_t*>(std::aligned_alloc(kAlignment, byteCount()));
    if (!data_) throw std::bad_alloc();
    std::memset(data_, 0, byteCount());
}

PixelBuffer::~PixelBuffer() { std::free(data_); }

void PixelBuffer::fill(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
    const std::uint8_t pixel[4] = {b, g, r, a};
    for (int y = 0; y < height_; ++y) {
        // Starts from each row's own address, since padding may separate the rows.
        std::uint8_t* p = row(y);
        for (int x = 0; x < width_; ++x) std::memcpy(p + x * 4, pixel, 4);
    }
}

}  // namespace qm
