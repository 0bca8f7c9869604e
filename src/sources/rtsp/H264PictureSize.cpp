/*
 * Walks a sequence parameter set bit by bit up to its two size fields and turns them into pixels.
 * Most fields have variable length, so what comes before the size has to be parsed just to find
 * where the size starts. The skip helpers and codedPictureSize share one BitReader whose position
 * only moves forward, so the order of the reads is the order of the fields. A read that fails ends
 * the parse with nullopt.
 */
#include "sources/rtsp/H264PictureSize.h"

#include <algorithm>
#include <array>

namespace qm {
namespace {

// Reads the bits of a NAL unit's payload, the emulation prevention bytes (00 00 03) taken out.
class BitReader {
  public:
    explicit BitReader(const NalUnit& unit) {
        bytes_.reserve(unit.size());
        int zeros = 0;
        // Starts at 1 to leave out the NAL header byte. The bytes 00 00 03 01 become 00 00 01, and
        // the zero count starts again after a dropped 03.
        for (std::size_t i = 1; i < unit.size(); ++i) {
            if (zeros >= 2 && unit[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = unit[i] == 0 ? zeros + 1 : 0;
            bytes_.push_back(unit[i]);
        }
    }

    // Most significant bit first. A count of 0 gives 0 and reads nothing, which ue() relies on for
    // its shortest code.
    std::optional<std::uint32_t> bits(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (position_ >= bytes_.size() * 8) return std::nullopt;
            const int bit = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
            value = (value << 1) | std::uint32_t(bit);
            ++position_;
        }
        return value;
    }
    // An unsigned exp-Golomb code.
    std::optional<std::uint64_t> ue() {
        // Counts the zeros before the first 1 bit, then reads as many bits again. For 00101 that
        // is two zeros and the rest 01, so 4 - 1 + 1 = 4.
        int zeros = 0;
        for (;;) {
            const auto bit = bits(1);
            if (!bit) return std::nullopt;
            if (*bit) break;
            // With at most 31 zeros the rest fits the 32 bits that bits() returns.
            if (++zeros > 31) return std::nullopt;
        }
        const auto rest = bits(zeros);
        if (!rest) return std::nullopt;
        return (std::uint64_t(1) << zeros) - 1 + *rest;
    }
    // A signed exp-Golomb code.
    std::optional<std::int64_t> se() {
        const auto code = ue();
        if (!code) return std::nullopt;
        // Odd codes are positive and even ones negative: 1, 2, 3, 4 give 1, -1, 2, -2.
        const auto half = std::int64_t((*code + 1) / 2);
        return *code % 2 ? half : -half;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// The profiles whose SPS carries chroma format, bit depths and scaling matrices.
bool hasChromaInfo(std::uint32_t profile) {
    constexpr std::array<std::uint32_t, 13> profiles = {100, 110, 122, 244, 44,  83, 86,
                                                        118, 128, 138, 139, 134, 135};
    return std::find(profiles.begin(), profiles.end(), profile) != profiles.end();
}

bool skipScalingList(BitReader& reader, int size) {
    std::int64_t last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        // Once next is 0 the list holds no further deltas, so the remaining rounds must read
        // nothing.
        if (next != 0) {
            const auto delta = reader.se();
            if (!delta) return false;
            // The second modulo brings a negative remainder back into 0 to 255: last 8 with delta
            // -10 gives 254.
            next = ((last + *delta) % 256 + 256) % 256;
        }
        if (next != 0) last = next;
    }
    return true;
}

bool skipChromaInfo(BitReader& reader) {
    const auto chromaFormat = reader.ue();
    if (!chromaFormat || *chromaFormat > 3) return false;
    if (*chromaFormat == 3 && !reader.bits(1)) return false;            // separate colour planes
    // The || operators run left to right, which keeps the reads in stream order.
    if (!reader.ue() || !reader.ue() || !reader.bits(1)) return false;  // depths, bypass
    const auto matrices = reader.bits(1);
    if (!matrices) return false;
    if (!*matrices) return true;
    const int lists = *chromaFormat != 3 ? 8 : 12;
    for (int i = 0; i < lists; ++i) {
        const auto present = reader.bits(1);
        if (!present) return false;
        if (*present && !skipScalingList(reader, i < 6 ? 16 : 64)) return false;
    }
    return true;
}

bool skipPictureOrderCount(BitReader& reader) {
    const auto type = reader.ue();
    if (!type || *type > 2) return false;
    if (*type == 0) return reader.ue().has_value();
    if (*type == 2) return true;
    if (!reader.bits(1) || !reader.se() || !reader.se()) return false;
    const auto cycle = reader.ue();
    // The bound also limits how often the loop below runs.
    if (!cycle || *cycle > 255) return false;
    for (std::uint64_t i = 0; i < *cycle; ++i) {
        if (!reader.se()) return false;
    }
    return true;
}

}  // namespace

std::optional<H264PictureSize> codedPictureSize(const NalUnit& sps) {
    if (sps.empty() || (sps[0] & 0x1F) != 7) return std::nullopt;
    BitReader reader(sps);
    const auto profile = reader.bits(8);
    if (!profile || !reader.bits(16) || !reader.ue()) return std::nullopt;  // flags, level, id
    if (hasChromaInfo(*profile) && !skipChromaInfo(reader)) return std::nullopt;
    if (!reader.ue() || !skipPictureOrderCount(reader)) return std::nullopt;  // frame number
    if (!reader.ue() || !reader.bits(1)) return std::nullopt;  // reference frames, gaps
    const auto widthInMbs = reader.ue();
    const auto heightInMapUnits = reader.ue();
    const auto framesOnly = reader.bits(1);
    if (!widthInMbs || !heightInMapUnits || !framesOnly) return std::nullopt;
    // A side is stored as its macroblock count minus one: 119 gives 1920, and 67 gives 1088.
    // Without the frames-only flag a map unit covers two macroblock rows, so 33 gives 34 * 16 * 2
    // = 1088 too.
    return H264PictureSize{(*widthInMbs + 1) * 16,
                           (*heightInMapUnits + 1) * 16 * (*framesOnly ? 1 : 2)};
}

}  // namespace qm
