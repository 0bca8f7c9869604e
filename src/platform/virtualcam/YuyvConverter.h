#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <tl/expected.hpp>

#include "base/PixelBuffer.h"
#include "platform/codec/FfmpegHandles.h"

namespace qm {

// BGRA pictures of one size into packed YUYV 4:2:2 of the same size, BT.601 matrix, limited
// range (the colour fields the virtual camera's format names), with swscale's slice threads.
// One owner thread.
class YuyvConverter {
  public:
    // `threads` 0: one per core.
    YuyvConverter(int width, int height, int threads = 0);

    // Converts `picture` (of the converter's size) into `target`, rows of `targetBytesPerRow`.
    tl::expected<void, std::string> convert(const PixelBuffer& picture, std::uint8_t* target,
                                            std::size_t targetBytesPerRow);

  private:
    tl::expected<void, std::string> prepare();

    int width_;
    int height_;
    int threads_;
    ffmpeg::SwsPtr scaler_;
};

}  // namespace qm
