#pragma once

#include <cstdint>

namespace qm::riff {

// Little-endian fields and chunk ids of RIFF WAVE headers.
void put16(std::uint8_t* at, std::uint16_t value);
void put32(std::uint8_t* at, std::uint32_t value);
void put64(std::uint8_t* at, std::uint64_t value);
void putId(std::uint8_t* at, const char* id);  // four characters

inline constexpr int kPcmFormatChunkSize = 24;
// The "fmt " chunk of integer PCM: format 1, then the byte rate and block alignment that follow
// from the channel count, sample rate and sample size.
void putPcmFormatChunk(std::uint8_t* at, int channelCount, int sampleRate, int bitsPerSample);

}  // namespace qm::riff
