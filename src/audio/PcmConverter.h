#pragma once

#include <memory>
#include <optional>

#include "base/PcmBuffer.h"
#include "platform/codec/FfmpegHandles.h"

namespace qm {

// Converts blocks of one format to another with libswresample, carrying the resampler's state
// from block to block. A mono input plays at unity gain on every output channel. Used from one
// thread at a time.
class PcmConverter {
  public:
    // The most channels either side may have.
    static constexpr int maxChannels = 64;

    // None when the formats cannot be converted.
    static std::unique_ptr<PcmConverter> make(const AudioFormat& from, const AudioFormat& to);

    const AudioFormat& inputFormat() const { return from_; }
    const AudioFormat& outputFormat() const { return to_; }
    // One block; the result may be shorter than the input's duration while the resampler fills
    // its history. None on a conversion error or a block in another format.
    std::optional<PcmBuffer> convert(const PcmBuffer& block);
    // The same into `output` (of the output format), from its first frame on, reading `frames`
    // input frames from `planes`: one per channel, or one of interleaved frames, as the input
    // format lays them out. Allocates nothing once the resampler has seen blocks of this size.
    // False on a conversion error, an output in another format, or more input than
    // `inputFramesFitting` its capacity.
    bool convertInto(const std::uint8_t* const* planes, std::uint32_t frames, PcmBuffer& output);
    // The most input frames whose conversion fits in `outputFrames`.
    std::uint32_t inputFramesFitting(std::uint32_t outputFrames) const;
    // A whole sound in one go, the resampler's history flushed at its end. None when the formats
    // cannot be converted or either side has more than 2^31 − 1 frames.
    static std::optional<PcmBuffer> convertWhole(const PcmBuffer& sound, const AudioFormat& to);

  private:
    PcmConverter(AudioFormat from, AudioFormat to, ffmpeg::SwrPtr context);
    // Converts into `output` without checking that the input fits; the result frames or -1.
    int run(const std::uint8_t* const* planes, std::uint32_t frames, PcmBuffer& output);

    AudioFormat from_;
    AudioFormat to_;
    ffmpeg::SwrPtr context_;
};

// One block converted to the converter's output format; capacity is the rate-scaled length plus
// 1024 frames.
inline std::optional<PcmBuffer> convertPCMBuffer(const PcmBuffer& block, PcmConverter& converter) {
    return converter.convert(block);
}

}  // namespace qm
