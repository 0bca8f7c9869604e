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
    // None when the formats cannot be converted.
    static std::unique_ptr<PcmConverter> make(const AudioFormat& from, const AudioFormat& to);

    const AudioFormat& inputFormat() const { return from_; }
    const AudioFormat& outputFormat() const { return to_; }
    // One block; the result may be shorter than the input's duration while the resampler fills
    // its history. None on a conversion error or a block in another format.
    std::optional<PcmBuffer> convert(const PcmBuffer& block);
    // A whole sound in one go, the resampler's history flushed at its end. None when the formats
    // cannot be converted or either side has more than 2^31 − 1 frames.
    static std::optional<PcmBuffer> convertWhole(const PcmBuffer& sound, const AudioFormat& to);

  private:
    PcmConverter(AudioFormat from, AudioFormat to, ffmpeg::SwrPtr context);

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
