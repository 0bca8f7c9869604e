/*
 * Writes audio blocks as a 24-bit PCM WAV file whose header is kept up to date while recording.
 * Blocks are converted sample by sample and go, like silence, through writeSamples, which counts
 * the bytes and calls writeHeader now and then. The header has a fixed size and is rewritten in
 * place, so the samples never move, even when the file turns from RIFF into RF64 because its sizes
 * outgrow the limit. The last rewrite happens in close.
 */
#include "outputs/WavFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/RiffWave.h"

namespace qm {

namespace {

// The header is refreshed every 4 MiB, about 14.6 s of 48 kHz stereo, so a recording cut short has
// sizes that lag by little more than that.
constexpr std::uint64_t headerRefreshBytes = 4u << 20;
constexpr std::uint32_t framesPerChunk = 4096;

using riff::put32;
using riff::put64;
using riff::putId;

// NaN and infinities become silence. Clamping before scaling keeps the result within ±8388607;
// anything larger would wrap when cut to three bytes.
std::int32_t to24Bit(float sample) {
    const float clamped = std::clamp(std::isfinite(sample) ? sample : 0.0f, -1.0f, 1.0f);
    return static_cast<std::int32_t>(std::lrint(clamped * 8388607.0f));
}

float sampleAt(const PcmBuffer& block, int channel, std::uint32_t frame) {
    const AudioFormat& f = block.format();
    const int plane = f.interleaved ? 0 : channel;
    // Interleaved audio lies in plane 0: channel 1 of frame 10 in stereo is sample 21. Otherwise
    // the channel picks the plane and the frame is the index.
    const std::size_t index =
        f.interleaved ? static_cast<std::size_t>(frame) * f.channelCount + channel : frame;
    const std::uint8_t* bytes = block.plane(plane);
    switch (f.sampleType) {
        case SampleType::float32: {
            float v;
            std::memcpy(&v, bytes + index * 4, 4);
            return v;
        }
        case SampleType::int16: {
            std::int16_t v;
            std::memcpy(&v, bytes + index * 2, 2);
            return static_cast<float>(v) / 32768.0f;
        }
        case SampleType::int32: {
            std::int32_t v;
            std::memcpy(&v, bytes + index * 4, 4);
            return static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
    }
    return 0;
}

}  // namespace

tl::expected<std::unique_ptr<WavFileWriter>, std::error_code> WavFileWriter::create(
    const std::filesystem::path& path, int sampleRate, int channelCount,
    std::uint64_t rf64Threshold) {
    if (sampleRate <= 0 || channelCount <= 0) {
        return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
    }
    // O_EXCL: an existing file is an error and is not overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return tl::unexpected(std::error_code(errno, std::generic_category()));
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        // Saved first, because closing the descriptor may change errno.
        const int error = errno;
        ::close(fd);
        return tl::unexpected(std::error_code(error, std::generic_category()));
    }
    // From here the writer owns the file, so a failed header write still closes it through the
    // destructor.
    std::unique_ptr<WavFileWriter> writer(
        new WavFileWriter(file, sampleRate, channelCount, rf64Threshold));
    if (!writer->writeHeader()) return tl::unexpected(std::make_error_code(std::errc::io_error));
    return writer;
}

// A caller may lower the RF64 threshold but not raise it above what a plain WAV can hold.
WavFileWriter::WavFileWriter(std::FILE* file, int sampleRate, int channelCount,
                             std::uint64_t rf64Threshold)
    : file_(file),
      sampleRate_(sampleRate),
      channelCount_(channelCount),
      rf64Threshold_(std::min(rf64Threshold, plainWavLimit)) {}

WavFileWriter::~WavFileWriter() { close(); }

bool WavFileWriter::writeHeader() {
    std::array<std::uint8_t, headerSize> h{};
    // The RIFF size leaves out the first 8 bytes, the id and the size field itself.
    const std::uint64_t riffSize = headerSize - 8 + dataBytes_;
    // The switch goes one way: once RF64, the file stays so.
    if (!rf64_ && riffSize > rf64Threshold_) rf64_ = true;
    putId(&h[0], rf64_ ? "RF64" : "RIFF");
    // In RF64 the 32-bit size fields hold all ones, which sends readers to the 64-bit sizes in
    // "ds64".
    put32(&h[4], rf64_ ? 0xFFFFFFFFu : static_cast<std::uint32_t>(riffSize));
    putId(&h[8], "WAVE");
    // Reserved as "JUNK" until the sizes need 64 bits, then the "ds64" chunk.
    putId(&h[12], rf64_ ? "ds64" : "JUNK");
    // Three 64-bit values and one 32-bit value: 28 bytes. "JUNK" reserves the same length, so the
    // chunk can change its name in place.
    put32(&h[16], 28);
    if (rf64_) {
        put64(&h[20], riffSize);
        put64(&h[28], dataBytes_);
        put64(&h[36], framesWritten());
        put32(&h[44], 0);
    }
    riff::putPcmFormatChunk(&h[48], channelCount_, sampleRate_, 24);
    putId(&h[72], "data");
    put32(&h[76], rf64_ ? 0xFFFFFFFFu : static_cast<std::uint32_t>(dataBytes_));

    bytesSinceHeader_ = 0;
    // Returns to the end after the rewrite, or the next samples would overwrite the first ones.
    return ::fseeko(file_, 0, SEEK_SET) == 0 &&
           std::fwrite(h.data(), 1, h.size(), file_) == h.size() &&
           ::fseeko(file_, 0, SEEK_END) == 0;
}

bool WavFileWriter::writeSamples(const std::uint8_t* bytes, std::size_t size) {
    if (!file_ || std::fwrite(bytes, 1, size, file_) != size) return false;
    // Counted only after a full write, so the header does not claim bytes that were refused.
    dataBytes_ += size;
    bytesSinceHeader_ += size;
    // Rewrites the header as soon as the limit is crossed instead of waiting for the next refresh.
    const bool crossesLimit = !rf64_ && headerSize - 8 + dataBytes_ > rf64Threshold_;
    if (crossesLimit || bytesSinceHeader_ >= headerRefreshBytes) return writeHeader();
    return true;
}

bool WavFileWriter::write(const PcmBuffer& block) {
    if (!file_ || block.format().channelCount != channelCount_) return false;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(block.frameLength()) * blockAlign());
    for (std::uint32_t frame = 0; frame < block.frameLength(); ++frame) {
        for (int channel = 0; channel < channelCount_; ++channel) {
            // WAV stores the low byte first: 0x123456 is written as 56 34 12.
            const std::int32_t v = to24Bit(sampleAt(block, channel, frame));
            bytes.push_back(static_cast<std::uint8_t>(v));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
            bytes.push_back(static_cast<std::uint8_t>(v >> 16));
        }
    }
    return writeSamples(bytes.data(), bytes.size());
}

bool WavFileWriter::writeSilence(std::uint64_t frames) {
    // One zeroed block is reused, so long gaps need little memory: 10000 frames go out as 4096,
    // 4096 and 1808.
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(framesPerChunk) * blockAlign());
    while (frames > 0) {
        const auto chunk = std::min<std::uint64_t>(frames, framesPerChunk);
        if (!writeSamples(zeros.data(), static_cast<std::size_t>(chunk) * blockAlign())) {
            return false;
        }
        frames -= chunk;
    }
    return true;
}

// May be called again, and the destructor does so, but only an explicit call shows whether the
// last header and the flush succeeded.
bool WavFileWriter::close() {
    if (!file_) return true;
    const bool headerWritten = writeHeader();
    // Closes even when the header failed. The pointer is invalid after fclose whatever it returns,
    // so it is cleared, and later writes return false.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return headerWritten && closed;
}

}  // namespace qm
