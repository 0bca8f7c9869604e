#pragma once

#include <memory>

#include "platform/codec/FfmpegHandles.h"

namespace qm::ffmpeg {

// An output (muxer) context; closing it also closes its I/O when the muxer owns a file or URL.
struct OutputContextDeleter {
    void operator()(AVFormatContext* context) const;
};
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;

}  // namespace qm::ffmpeg
