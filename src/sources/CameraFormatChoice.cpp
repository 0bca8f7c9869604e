/*
 * Picks a camera format by filtering the list against the quality's cap and then scanning for the
 * most pixels.
 */
#include "sources/CameraFormatChoice.h"

namespace qm {

std::optional<VideoFormat> chooseCameraFormat(const std::vector<VideoFormat>& formats,
                                              CaptureQuality quality) {
    const auto limit = largestSize(quality);
    std::vector<VideoFormat> candidates;
    for (const auto& format : formats) {
        if (format.width <= limit.width && format.height <= limit.height) {
            candidates.push_back(format);
        }
    }
    // With a 1280×720 cap and a camera that offers only 1920×1080, the full list is used, so the
    // camera still runs.
    if (candidates.empty()) candidates = formats;
    std::optional<VideoFormat> chosen;
    for (const auto& format : candidates) {
        const auto pixels = std::int64_t(format.width) * format.height;
        if (!chosen || pixels > std::int64_t(chosen->width) * chosen->height) chosen = format;
    }
    return chosen;
}

}  // namespace qm
