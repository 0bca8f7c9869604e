#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "outputs/RecordingQuality.h"

namespace qm {

// How the video track of a recorded movie is encoded.
struct MovieVideoSettings {
    std::string encoderName;
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
    int width = 0;
    int height = 0;
    int profile = -99;  // FFmpeg's "unknown profile": the encoder's default
    // Rate control; all three stay unset (0) for ProRes, which is constant quality.
    std::int64_t averageBitRate = 0;
    int expectedFrameRate = 0;
    int maxKeyFrameInterval = 0;  // in frames
    std::vector<std::pair<std::string, std::string>> options;
};

// The settings of a recording at `quality`; `hevcBitRate` is the average bit rate of HEVC.
// The presets hold real time at 1080p30 on an ordinary many-core CPU.
MovieVideoSettings movieVideoSettings(RecordingQuality quality, int width, int height,
                                      int frameRate, std::int64_t hevcBitRate);

}  // namespace qm
