/*
 * Rebuilds H.264 access units from RTP packets. `handleRTP` strips the header and passes on single
 * units, the parts of an aggregate or fragments, and all complete units end in `handleNAL`. That
 * keeps parameter sets apart and collects the rest in `accessUnit_`, which is handed out when a
 * packet with the marker bit arrives. Both buffers have byte limits, so a stream that never
 * finishes a unit or picture cannot grow them without end.
 */
#include "sources/rtsp/H264Depacketizer.h"

#include <algorithm>
#include <utility>

namespace qm {
namespace {

// The unit type is the low five bits of its first byte: 0x65 gives 5, 0x67 gives 7.
constexpr std::uint8_t kTypeMask = 0x1F;
constexpr std::uint8_t kStapA = 24;
constexpr std::uint8_t kFuA = 28;
constexpr std::uint8_t kAccessUnitDelimiter = 9;
constexpr std::uint8_t kSequenceParameterSet = 7;
constexpr std::uint8_t kPictureParameterSet = 8;

// The payload of an RTP packet, or nullopt when the packet is short, of another version, or
// has nothing after its header.
std::optional<std::span<const std::uint8_t>> rtpPayload(std::span<const std::uint8_t> packet) {
    // 12 bytes of fixed header and at least one of payload.
    if (packet.size() < 13) return std::nullopt;
    // The top two bits hold the RTP version, which must be 2.
    if ((packet[0] & 0xC0) != 0x80) return std::nullopt;
    // The low four bits count the contributing sources, 4 bytes each: two of them make the header
    // 12 + 8 = 20 bytes.
    std::size_t headerLength = 12 + 4 * std::size_t(packet[0] & 0x0F);
    if (packet[0] & 0x10) {
        if (packet.size() < headerLength + 4) return std::nullopt;
        const std::size_t words =
            std::size_t(packet[headerLength + 2]) << 8 | packet[headerLength + 3];
        // The extension length is in 32-bit words and leaves out its own 4-byte header, so a
        // length of 2 adds 12 bytes.
        headerLength += 4 + 4 * words;
    }
    if (headerLength >= packet.size()) return std::nullopt;
    return packet.subspan(headerLength);
}

}  // namespace

std::optional<std::vector<NalUnit>> H264Depacketizer::handleRTP(
    std::span<const std::uint8_t> packet) {
    const auto payload = rtpPayload(packet);
    if (!payload) return std::nullopt;
    // `rtpPayload` never returns an empty span, so the first byte exists.
    const std::uint8_t type = (*payload)[0] & kTypeMask;
    if (type >= 1 && type <= 23) {
        handleNAL(*payload);
    } else if (type == kStapA) {
        std::size_t offset = 1;
        // A part needs two size bytes and at least one byte of data. `offset` never passes the
        // payload size, so the unsigned subtraction cannot wrap.
        while (payload->size() - offset >= 3) {
            // Big-endian: 0x01 0x2C is 300 bytes.
            const std::size_t size = std::size_t((*payload)[offset]) << 8 | (*payload)[offset + 1];
            const std::size_t unitStart = offset + 2;
            // A bad size ends the aggregate, but the parts already read are kept.
            if (size == 0 || size > payload->size() - unitStart) break;
            handleNAL(payload->subspan(unitStart, size));
            offset = unitStart + size;
        }
    } else if (type == kFuA) {
        if (payload->size() < 2) return std::nullopt;
        const std::uint8_t fuHeader = (*payload)[1];
        // A start fragment rebuilds the unit's header byte from the top three bits of the first
        // byte and the type in the second: 0x7C and 0x85 give 0x60 | 0x05 = 0x65. `assign` also
        // discards an earlier unit whose end never came.
        if (fuHeader & 0x80) {
            fuBuffer_.assign(1, std::uint8_t(((*payload)[0] & 0xE0) | (fuHeader & kTypeMask)));
        }
        if (fuBuffer_.empty()) return std::nullopt;  // its start fragment was not seen
        handleFragment(*payload);
    }
    if (!(packet[1] & 0x80)) return std::nullopt;

    // The marker bit ends the picture.
    const bool overflowed = std::exchange(accessUnitOverflowed_, false);
    accessUnitBytes_ = 0;
    auto units = std::exchange(accessUnit_, {});
    if (overflowed || units.empty()) return std::nullopt;
    return units;
}

void H264Depacketizer::handleFragment(std::span<const std::uint8_t> payload) {
    const auto fragment = payload.subspan(2);
    // Tested before the bytes are added, so the buffer never exceeds the limit. The emptied buffer
    // makes `handleRTP` skip the remaining fragments.
    if (fuBuffer_.size() + fragment.size() > kMaxFragmentedUnitBytes) {
        // Too large to be a real unit: drop it and wait for the next start fragment.
        fuBuffer_.clear();
        fuBuffer_.shrink_to_fit();
        return;
    }
    fuBuffer_.insert(fuBuffer_.end(), fragment.begin(), fragment.end());
    // The end bit completes the unit. `handleNAL` copies what it keeps, so the buffer can be
    // cleared and its memory reused.
    if (payload[1] & 0x40) {
        handleNAL(fuBuffer_);
        fuBuffer_.clear();
    }
}

void H264Depacketizer::handleNAL(std::span<const std::uint8_t> unit) {
    if (unit.empty()) return;
    const std::uint8_t type = unit[0] & kTypeMask;
    if (type == kAccessUnitDelimiter) return;
    if (type == kSequenceParameterSet) return storeParameterSet(sps_, unit);
    if (type == kPictureParameterSet) return storeParameterSet(pps_, unit);
    // Once a picture is over the limit, its remaining units are ignored until the marker bit.
    // Parameter sets are handled above this test and are stored even then.
    if (accessUnitOverflowed_) return;
    if (accessUnitBytes_ + unit.size() > kMaxAccessUnitBytes) {
        accessUnit_.clear();
        accessUnit_.shrink_to_fit();
        accessUnitBytes_ = 0;
        accessUnitOverflowed_ = true;
        return;
    }
    accessUnit_.emplace_back(unit.begin(), unit.end());
    accessUnitBytes_ += unit.size();
}

// Raises `formatChanged_` only when the bytes differ, so a stream that repeats the same sets does
// not signal a new format each time.
void H264Depacketizer::storeParameterSet(std::optional<NalUnit>& stored,
                                         std::span<const std::uint8_t> unit) {
    if (stored && std::equal(stored->begin(), stored->end(), unit.begin(), unit.end())) return;
    stored.emplace(unit.begin(), unit.end());
    formatChanged_ = true;
}

// Drops half-received data, which cannot continue on a new connection. The parameter sets and
// `formatChanged_` stay.
void H264Depacketizer::resetConnection() {
    fuBuffer_.clear();
    accessUnit_.clear();
    accessUnitBytes_ = 0;
    accessUnitOverflowed_ = false;
}

// An absent set leaves the stored one in place, and `formatChanged_` is not raised here.
void H264Depacketizer::setParameterSets(std::optional<NalUnit> sps, std::optional<NalUnit> pps) {
    if (sps) sps_ = std::move(sps);
    if (pps) pps_ = std::move(pps);
}

}  // namespace qm
