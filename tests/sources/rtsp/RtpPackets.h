#pragma once

#include <cstdint>
#include <vector>

namespace qm::test {

using Bytes = std::vector<std::uint8_t>;

// An RTP packet (version 2, payload type 96) around `payload`.
inline Bytes rtpPacket(const Bytes& payload, bool marker, std::uint16_t sequence = 0) {
    Bytes packet = {0x80,
                    std::uint8_t((marker ? 0x80 : 0) | 96),
                    std::uint8_t(sequence >> 8),
                    std::uint8_t(sequence),
                    0,
                    0,
                    0,
                    0,
                    0x12,
                    0x34,
                    0x56,
                    0x78};
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// One FU-A fragment of `unit` (its header byte is unit[0]): bytes [from, to) of the unit's body.
inline Bytes fuAFragment(const Bytes& unit, std::size_t from, std::size_t to, bool start,
                         bool end) {
    Bytes payload = {std::uint8_t((unit[0] & 0xE0) | 28),
                     std::uint8_t((start ? 0x80 : 0) | (end ? 0x40 : 0) | (unit[0] & 0x1F))};
    payload.insert(payload.end(), unit.begin() + 1 + std::ptrdiff_t(from),
                   unit.begin() + 1 + std::ptrdiff_t(to));
    return payload;
}

// RTP packets carrying one NAL unit: whole when it fits in `mtu` bytes of payload, else as FU-A
// fragments. The marker goes on the last packet when `marker` is set.
inline std::vector<Bytes> packetize(const Bytes& unit, bool marker, std::size_t mtu = 1400) {
    if (unit.size() <= mtu) return {rtpPacket(unit, marker)};
    std::vector<Bytes> packets;
    const std::size_t body = unit.size() - 1;
    const std::size_t step = mtu - 2;
    for (std::size_t from = 0; from < body; from += step) {
        const std::size_t to = std::min(body, from + step);
        const bool last = to == body;
        packets.push_back(rtpPacket(fuAFragment(unit, from, to, from == 0, last), marker && last));
    }
    return packets;
}

}  // namespace qm::test
