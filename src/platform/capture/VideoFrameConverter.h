#pragma once

#include <cstdint>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "platform/capture/BgraConverter.h"
#include "platform/capture/VideoCaptureDevice.h"
#include "platform/codec/FfmpegLogCapture.h"

namespace qm {

// Turns camera pictures into BGRA: MJPEG through libavcodec, YUYV and NV12 through libswscale.
// A picture of another size than the target is scaled to it. What the decoder says about a
// corrupt picture goes into the error and the log (a few lines a minute), never to stderr. One per
// camera queue.
class VideoFrameConverter {
  public:
    // How far past the last byte of a YUYV or NV12 picture libswscale's vector loops may read
    // (lines that are not a multiple of 16 pixels). A frame whose buffer leaves less room after
    // the picture is converted from a padded copy.
    static constexpr std::size_t kScalerReadAhead = 64;

    tl::expected<void, std::string> convert(const RawVideoFrame& frame,
                                            const BgraImageView& target);

  private:
    tl::expected<void, std::string> decodeJpeg(const RawVideoFrame& frame,
                                               const BgraImageView& target);

    BgraConverter converter_;
    std::vector<std::uint8_t> padded_;
    ffmpeg::FfmpegLogCapture decoderLog_{{}, 8, std::chrono::seconds(5)};
    ffmpeg::CodecContextPtr jpegDecoder_;
    ffmpeg::PacketPtr packet_;
    ffmpeg::FramePtr decoded_;
};

}  // namespace qm
