#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sources/rtsp/H264Depacketizer.h"

namespace qm::test {

// The NAL units of each picture of a short H.264 stream encoded with x264 (zero latency, no
// B-frames): the first picture is an IDR with SPS and PPS in front, as a camera sends them.
// `x264Params` ("key=value:key=value") change the encoder's settings.
std::vector<std::vector<NalUnit>> encodeH264Stream(int width, int height, int frames,
                                                   const std::string& x264Params = {});

// The type of a NAL unit (its header's low five bits).
inline int nalType(const NalUnit& unit) { return unit.empty() ? -1 : unit[0] & 0x1F; }

}  // namespace qm::test
