#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/PcmBuffer.h"

namespace qm {

// Meter level of a block, 0..1: twice the RMS of channel 0, capped at 1. Buffers without float
// channel data, or empty, read 0.
float pcmBufferLevel(const PcmBuffer& buffer);

// Scales a float buffer in place by `gain`, with linear fades at the start and end (lengths in
// seconds, clamped to the buffer). Non-float buffers are left alone.
void applyGainAndFades(PcmBuffer& buffer, float gain, double fadeIn, double fadeOut);

// A new buffer in `format` holding a copy of `frames` frames of captured bytes laid out as that
// format says (interleaved: one run of frames × channels samples). None for zero frames or a
// format without channels.
std::optional<PcmBuffer> pcmBufferFromBytes(const AudioFormat& format, const void* bytes,
                                            std::size_t byteCount);

}  // namespace qm
