#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <tl/expected.hpp>
#include <vector>

#include "base/PixelBuffer.h"
#include "platform/capture/BgraConverter.h"
#include "platform/codec/FfmpegHandles.h"
#include "sources/PixelBufferRecycler.h"

namespace qm {

// One libavcodec H.264 decoder opened with a format description (avcC), fed length-prefixed
// access units and giving BGRA pictures from a recycler. Made on the client's queue, then used
// only on the decode thread.
class H264DecodeSession {
  public:
    // The FFmpeg status when the decoder cannot be opened.
    static tl::expected<std::unique_ptr<H264DecodeSession>, int> create(
        const std::vector<std::uint8_t>& formatDescription);

    // Decodes one access unit; each picture it completes goes to `onPicture`. Decoder errors
    // are dropped (a damaged unit gives no picture).
    void decode(const std::vector<std::uint8_t>& sample,
                const std::function<void(PixelBufferRef)>& onPicture);

  private:
    explicit H264DecodeSession(ffmpeg::CodecContextPtr context);

    ffmpeg::CodecContextPtr context_;
    ffmpeg::PacketPtr packet_;
    ffmpeg::FramePtr picture_;
    BgraConverter converter_;
    PixelBufferRecycler buffers_;
};

}  // namespace qm
