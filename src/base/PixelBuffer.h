#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qm {

// A 32-bit BGRA picture in CPU memory, shared by reference between sources, the compositor,
// monitors and outputs without copying. Rows may be padded (`bytesPerRow`). Rendered canvases
// also carry a GPU side; CPU readers call `waitUntilReady` first, which blocks until the GPU
// has finished writing the picture (a no-op for plain CPU buffers). Readers that must never
// block (the interface) ask for `readBackLater` and read only once `isReady` says so.
class PixelBuffer {
  public:
    static std::shared_ptr<PixelBuffer> create(int width, int height);
    virtual ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    std::size_t byteCount() const { return bytesPerRow_ * static_cast<std::size_t>(height_); }

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::uint8_t* row(int y) { return data_ + bytesPerRow_ * static_cast<std::size_t>(y); }
    const std::uint8_t* row(int y) const {
        return data_ + bytesPerRow_ * static_cast<std::size_t>(y);
    }

    virtual void waitUntilReady() const {}
    // Whether the CPU memory already holds the finished picture; never waits.
    virtual bool isReady() const { return true; }
    // Has the CPU memory filled off the calling thread; `isReady` tells when it is done.
    virtual void readBackLater() const {}

    // Whether every pixel's alpha is 1 because the picture comes from something without alpha
    // (a camera, a video, a screen, an image without an alpha channel). False means it may be
    // transparent. The producer sets it, with the pixels, before it shares the picture.
    bool opaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

    // Fills every pixel with one BGRA colour.
    void fill(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a);

  protected:
    PixelBuffer(int width, int height, std::size_t bytesPerRow);

  private:
    int width_;
    int height_;
    std::size_t bytesPerRow_;
    std::uint8_t* data_;  // owned, 64-byte aligned
    bool opaque_ = false;
};

using PixelBufferRef = std::shared_ptr<PixelBuffer>;

// One video frame: a picture and its presentation time in host-clock seconds.
struct Frame {
    PixelBufferRef pixelBuffer;
    double presentationTime = 0;
};

}  // namespace qm
