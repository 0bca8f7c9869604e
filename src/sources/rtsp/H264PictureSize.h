#pragma once

#include <cstdint>
#include <optional>

#include "sources/rtsp/H264Depacketizer.h"

namespace qm {

// The largest picture side an RTSP camera may send: the largest capture size the studio takes.
inline constexpr std::uint64_t kMaxCameraPictureSide = 8192;

// The picture size a sequence parameter set declares, in whole macroblocks before cropping:
// what a decoder allocates for each picture.
struct H264PictureSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool operator==(const H264PictureSize&) const = default;
};

// Reads the size from an SPS NAL unit (header byte included); nullopt when the unit ends
// before the size or holds values no encoder writes.
std::optional<H264PictureSize> codedPictureSize(const NalUnit& sps);

}  // namespace qm
