#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <tl/expected.hpp>

#include "platform/codec/FfmpegHandles.h"

namespace qm::ffmpeg {

// How a picture whose proportions differ from the output is fitted: scaled whole with black bars
// (letterbox), or scaled to cover the output with the overhanging edges cut off (trim).
enum class ScaleMode { letterbox, trim };

// Converts BGRA pictures into encoder frames of one output size and pixel format with a
// threaded swscale. The scaler is rebuilt when the input size changes. Not thread-safe: one
// owner thread (an encoder's).
class BgraFrameConverter {
  public:
    BgraFrameConverter(int outputWidth, int outputHeight, AVPixelFormat outputFormat,
                       ScaleMode mode = ScaleMode::trim, int threads = 0);

    // A new frame (the encoder may keep a reference to it) holding the converted picture.
    tl::expected<FramePtr, std::string> convert(const std::uint8_t* bgra, std::size_t bytesPerRow,
                                                int width, int height);

    int outputWidth() const { return outputWidth_; }
    int outputHeight() const { return outputHeight_; }

  private:
    struct Placement {
        int srcX = 0, srcY = 0, srcW = 0, srcH = 0;  // the part of the input that is used
        int dstX = 0, dstY = 0, dstW = 0, dstH = 0;  // where it lands in the output
    };
    Placement placementFor(int width, int height) const;
    tl::expected<void, std::string> prepare(int width, int height);
    void clearToBlack(AVFrame& frame) const;

    int outputWidth_;
    int outputHeight_;
    AVPixelFormat outputFormat_;
    ScaleMode mode_;
    int threads_;
    int inputWidth_ = 0;
    int inputHeight_ = 0;
    Placement placement_;
    SwsPtr scaler_;
};

}  // namespace qm::ffmpeg
