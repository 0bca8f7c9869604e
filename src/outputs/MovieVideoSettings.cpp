#include "outputs/MovieVideoSettings.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace qm {

MovieVideoSettings movieVideoSettings(RecordingQuality quality, int width, int height,
                                      int frameRate, std::int64_t hevcBitRate) {
    MovieVideoSettings settings;
    settings.width = width;
    settings.height = height;
    switch (quality) {
        case RecordingQuality::hevcHigh:
            settings.encoderName = "libx265";
            settings.pixelFormat = AV_PIX_FMT_YUV420P;
            settings.averageBitRate = hevcBitRate;
            settings.expectedFrameRate = frameRate;
            settings.maxKeyFrameInterval = frameRate;
            settings.options = {{"preset", "ultrafast"}, {"x265-params", "log-level=error"}};
            break;
        case RecordingQuality::proRes422:
            // The "prores" encoder: the iCodec-style one needs about six times the CPU and
            // does not hold 1080p30 beside the compositor.
            settings.encoderName = "prores";
            settings.pixelFormat = AV_PIX_FMT_YUV422P10LE;
            settings.profile = FF_PROFILE_PRORES_STANDARD;
            break;
    }
    return settings;
}

}  // namespace qm
