/*
 * Writes header fields byte by byte, lowest byte first, so the result does not depend on the
 * host's byte order. Callers provide the room, 24 bytes for the format chunk.
 */
#include "base/RiffWave.h"

#include <cstring>

namespace qm::riff {

void put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put64(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void putId(std::uint8_t* at, const char* id) { std::memcpy(at, id, 4); }

void putPcmFormatChunk(std::uint8_t* at, int channelCount, int sampleRate, int bitsPerSample) {
    const int blockAlign = channelCount * bitsPerSample / 8;
    putId(at, "fmt ");
    // Counts only the 16 bytes after the id and this size field.
    put32(at + 4, 16);
    put16(at + 8, 1);
    put16(at + 10, static_cast<std::uint16_t>(channelCount));
    put32(at + 12, static_cast<std::uint32_t>(sampleRate));
    // Stereo 16-bit audio has 4 bytes per frame, so 48000 Hz gives 192000.
    put32(at + 16, static_cast<std::uint32_t>(sampleRate * blockAlign));
    put16(at + 20, static_cast<std::uint16_t>(blockAlign));
    put16(at + 22, static_cast<std::uint16_t>(bitsPerSample));
}

}  // namespace qm::riff
