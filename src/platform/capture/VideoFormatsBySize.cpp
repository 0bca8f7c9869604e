/*
 * Reduces a device's offers to one per size in a single pass: an offer with a new size is
 * appended, one with a known size replaces the entry in place if it is better.
 */
#include "platform/capture/VideoFormatsBySize.h"

#include <algorithm>

namespace qm {
namespace {

int conversionRank(VideoPixelFormat format) {
    switch (format) {
        case VideoPixelFormat::nv12:
            return 0;
        case VideoPixelFormat::yuyv:
            return 1;
        case VideoPixelFormat::mjpeg:
            return 2;
    }
    return 3;
}

// Equal rate and equal rank give false, so the earlier offer stays. At one size, MJPEG at 30 beats
// YUYV at 5, but YUYV wins when both reach 30.
bool isBetter(const VideoFormat& candidate, const VideoFormat& current) {
    if (candidate.maxFrameRate != current.maxFrameRate) {
        return candidate.maxFrameRate > current.maxFrameRate;
    }
    return conversionRank(candidate.pixelFormat) < conversionRank(current.pixelFormat);
}

}  // namespace

std::vector<VideoFormat> videoFormatsBySize(const std::vector<VideoFormat>& offers) {
    std::vector<VideoFormat> bySize;
    for (const auto& offer : offers) {
        auto same = std::find_if(bySize.begin(), bySize.end(), [&](const VideoFormat& f) {
            return f.width == offer.width && f.height == offer.height;
        });
        if (same == bySize.end()) {
            bySize.push_back(offer);
        } else if (isBetter(offer, *same)) {
            *same = offer;
        }
    }
    return bySize;
}

}  // namespace qm
