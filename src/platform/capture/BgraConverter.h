#pragma once

#include <string>
#include <tl/expected.hpp>

#include "platform/capture/BgraImage.h"
#include "platform/codec/FfmpegHandles.h"

namespace qm {

// Converts and scales pictures of any FFmpeg pixel format into BGRA with libswscale, keeping
// its scaler between calls of the same shape. Not thread-safe; one per capture queue.
class BgraConverter {
  public:
    struct Source {
        AVPixelFormat format = AV_PIX_FMT_BGRA;
        int width = 0;
        int height = 0;
        const std::uint8_t* planes[4] = {};
        int strides[4] = {};
    };

    tl::expected<void, std::string> convert(const Source& source, const BgraImageView& target);

  private:
    ffmpeg::SwsPtr scaler_;
};

}  // namespace qm
