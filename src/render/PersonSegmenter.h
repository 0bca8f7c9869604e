#pragma once

#include <memory>
#include <string_view>
#include <tl/expected.hpp>

#include "render/MaskBuffer.h"

namespace qm {

class PixelBuffer;

// How hard the segmenter works: fast (a small landscape model), balanced (the general model),
// accurate (the general model with edge refinement and temporal smoothing).
enum class SegmentationQuality { fast = 0, balanced = 1, accurate = 2 };

// Any whole number maps to a quality: below 0 counts as fast, above 2 as accurate.
SegmentationQuality segmentationQualityFromLevel(long long level);

enum class SegmentationError {
    modelUnavailable,
    invalidFrame,
    inferenceFailed,
};

std::string_view segmentationErrorMessage(SegmentationError error);

// Finds the people in a BGRA frame. One segmenter serves one source: it may keep state between
// calls (temporal smoothing), and it is used from one thread at a time.
class PersonSegmenter {
  public:
    virtual ~PersonSegmenter() = default;

    // Takes effect on the next `segment`.
    virtual void setQuality(SegmentationQuality quality) = 0;

    // The person mask of `frame`, at the segmenter's own resolution (not resized to the frame).
    virtual tl::expected<MaskBuffer, SegmentationError> segment(const PixelBuffer& frame) = 0;
};

}  // namespace qm
