/*
 * Maps a stored level to a segmentation quality, and a segmentation error to a fixed English
 * message.
 */
#include "render/PersonSegmenter.h"

namespace qm {

SegmentationQuality segmentationQualityFromLevel(long long level) {
    if (level <= 0) return SegmentationQuality::fast;
    if (level >= 2) return SegmentationQuality::accurate;
    return SegmentationQuality::balanced;
}

std::string_view segmentationErrorMessage(SegmentationError error) {
    switch (error) {
        case SegmentationError::modelUnavailable:
            return "The person-segmentation model is not installed or cannot be read.";
        case SegmentationError::invalidFrame:
            return "The frame cannot be segmented.";
        case SegmentationError::inferenceFailed:
            return "Person segmentation failed.";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about an enumerator the switch leaves out.
    return "Person segmentation failed.";
}

}  // namespace qm
