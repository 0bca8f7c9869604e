/*
 * Packs NAL units into the layouts an AVC decoder reads: the parameter sets into a configuration
 * record, the units of a picture into one sample. The record announces the width of the length
 * fields that lengthPrefixedSample writes, so the two must change together.
 */
#include "sources/rtsp/H264Samples.h"

#include <algorithm>

namespace qm {
namespace {

void appendBigEndian16(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> makeFormatDescription(const NalUnit& sps,
                                                               const NalUnit& pps) {
    // The record copies SPS bytes 1 to 3 and stores each set's size in 16 bits.
    if (sps.size() < 4 || pps.empty() || sps.size() > 0xFFFF || pps.size() > 0xFFFF) {
        return std::nullopt;
    }
    // The low two bits of 0xFC | 3 hold the length size minus one, so 3 means 4 bytes. The low
    // five bits of 0xE0 | 1 count one SPS.
    std::vector<std::uint8_t> record = {1, sps[1], sps[2], sps[3], 0xFC | 3, 0xE0 | 1};
    appendBigEndian16(record, sps.size());
    record.insert(record.end(), sps.begin(), sps.end());
    record.push_back(1);
    appendBigEndian16(record, pps.size());
    record.insert(record.end(), pps.begin(), pps.end());
    return record;
}

std::vector<std::uint8_t> lengthPrefixedSample(const std::vector<NalUnit>& units) {
    std::size_t total = 0;
    for (const auto& unit : units) total += 4 + unit.size();
    std::vector<std::uint8_t> sample;
    sample.reserve(total);
    for (const auto& unit : units) {
        const auto size = std::uint32_t(unit.size());
        for (int shift = 24; shift >= 0; shift -= 8) sample.push_back(std::uint8_t(size >> shift));
        sample.insert(sample.end(), unit.begin(), unit.end());
    }
    return sample;
}

bool holdsIdrSlice(const std::vector<NalUnit>& units) {
    return std::any_of(units.begin(), units.end(),
                       [](const NalUnit& unit) { return !unit.empty() && (unit[0] & 0x1F) == 5; });
}

}  // namespace qm
