#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sources/rtsp/H264Depacketizer.h"

namespace qm {

// The decoder's format description: an AVC decoder configuration record (avcC) holding the
// SPS and the PPS with their header bytes and announcing 4-byte NAL lengths. nullopt when the
// SPS is too short to carry its profile and level, or a set is too long for the record.
std::optional<std::vector<std::uint8_t>> makeFormatDescription(const NalUnit& sps,
                                                               const NalUnit& pps);

// The units of one picture, each behind its length as a 32-bit big-endian integer.
std::vector<std::uint8_t> lengthPrefixedSample(const std::vector<NalUnit>& units);

// True when one of the units is an IDR slice (type 5).
bool holdsIdrSlice(const std::vector<NalUnit>& units);

}  // namespace qm
