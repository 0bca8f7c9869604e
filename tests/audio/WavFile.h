/*
 * Writes small WAV files for tests from a function of the frame number, building the header in
 * memory and then adding the samples one by one.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "base/RiffWave.h"

namespace qm::test {

// A 16-bit PCM WAV file whose channels all hold `f(frame)`.
inline void writeWav(const std::filesystem::path& path, int rate, int channels,
                     std::uint32_t frames, const std::function<float(std::uint32_t)>& f) {
    const std::uint32_t dataBytes = frames * 2 * std::uint32_t(channels);
    std::vector<std::uint8_t> header(12 + riff::kPcmFormatChunkSize + 8);
    riff::putId(header.data(), "RIFF");
    // The RIFF size leaves out its own first 8 bytes. The 36 covers the WAVE id, the format chunk
    // and the header of the data chunk.
    riff::put32(header.data() + 4, dataBytes + 36);
    riff::putId(header.data() + 8, "WAVE");
    riff::putPcmFormatChunk(header.data() + 12, channels, rate, 16);
    riff::putId(header.data() + 12 + riff::kPcmFormatChunkSize, "data");
    riff::put32(header.data() + 16 + riff::kPcmFormatChunkSize, dataBytes);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    for (std::uint32_t i = 0; i < frames; ++i) {
        // f should stay within -1 to 1, where 1 becomes 32767; larger values do not fit 16 bits.
        // The bytes are written in the machine's order, which matches WAV on little-endian
        // machines.
        const auto sample = static_cast<std::int16_t>(std::lround(f(i) * 32767));
        for (int c = 0; c < channels; ++c) out.write(reinterpret_cast<const char*>(&sample), 2);
    }
}

}  // namespace qm::test
