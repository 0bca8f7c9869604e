#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <tl/expected.hpp>

#include "base/PcmBuffer.h"

namespace qm {

// Writes 24-bit little-endian interleaved PCM into a WAV file. The header reserves room for an
// RF64 size chunk; once the file grows past what a plain WAV header can count (4 GiB), it is
// rewritten as RF64. The header is brought up to date every few megabytes, so a crash loses
// little. One owner thread.
class WavFileWriter {
  public:
    // The largest RIFF size a plain header can hold.
    static constexpr std::uint64_t plainWavLimit = 0xFFFFFFFFull;
    static constexpr std::size_t headerSize = 80;

    // Creates `path` exclusively (fails with "file exists" when it is taken). `rf64Threshold`:
    // the RIFF size beyond which the file becomes RF64.
    static tl::expected<std::unique_ptr<WavFileWriter>, std::error_code> create(
        const std::filesystem::path& path, int sampleRate, int channelCount,
        std::uint64_t rf64Threshold = plainWavLimit);
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Writes a block of the file's channel count, in float or 16-bit samples, planar or
    // interleaved; false when the format does not fit or the write fails.
    bool write(const PcmBuffer& block);
    bool writeSilence(std::uint64_t frames);
    // Completes the header and closes the file.
    bool close();

    std::uint64_t framesWritten() const { return dataBytes_ / blockAlign(); }
    bool isRf64() const { return rf64_; }

  private:
    WavFileWriter(std::FILE* file, int sampleRate, int channelCount, std::uint64_t rf64Threshold);
    int blockAlign() const { return channelCount_ * 3; }
    bool writeSamples(const std::uint8_t* bytes, std::size_t size);
    bool writeHeader();

    std::FILE* file_;
    int sampleRate_;
    int channelCount_;
    std::uint64_t rf64Threshold_;
    std::uint64_t dataBytes_ = 0;
    std::uint64_t bytesSinceHeader_ = 0;
    bool rf64_ = false;
};

}  // namespace qm
