/*
 * Measures, scales and builds PCM buffers through free functions that keep no state between calls.
 * The level and gain functions work on the float planes and share one guard, which turns away
 * buffers without them. The byte copy takes its sizes from the format alone and fills a new buffer
 * plane by plane.
 */
#include "audio/PcmFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm {

namespace {
bool hasFloatChannels(const PcmBuffer& buffer) {
    return buffer.format().channelCount > 0 && buffer.floatChannel(0) != nullptr;
}

// Seconds to whole frames, clamped to the buffer: 0.5 s at 48000 is 24000 frames, or 1024 in a
// 1024-frame buffer. The negated comparison also sends NaN to 0.
std::uint32_t fadeFrames(double seconds, double rate, std::uint32_t frames) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return 0;
    const double count = std::trunc(seconds * rate);
    // Compared as doubles before the cast, because casting a double beyond the integer's range is
    // undefined.
    return count >= frames ? frames : static_cast<std::uint32_t>(count);
}
}  // namespace

float pcmBufferLevel(const PcmBuffer& buffer) {
    const std::uint32_t frames = buffer.frameLength();
    if (!hasFloatChannels(buffer) || frames == 0) return 0;
    const float* samples = buffer.floatChannel(0);
    float sum = 0;
    for (std::uint32_t i = 0; i < frames; ++i) sum += samples[i] * samples[i];
    // A constant 0.25 reads 0.5; a full-scale sine, with an RMS near 0.71, is capped at 1.
    return std::min(2.0f * std::sqrt(sum / static_cast<float>(frames)), 1.0f);
}

void applyGainAndFades(PcmBuffer& buffer, float gain, double fadeIn, double fadeOut) {
    if (!hasFloatChannels(buffer)) return;
    const std::uint32_t frames = buffer.frameLength();
    const double rate = buffer.format().sampleRate;
    const std::uint32_t fi = fadeFrames(fadeIn, rate, frames);
    const std::uint32_t fo = fadeFrames(fadeOut, rate, frames);
    for (int channel = 0; channel < buffer.format().channelCount; ++channel) {
        float* samples = buffer.floatChannel(channel);
        for (std::uint32_t i = 0; i < frames; ++i) {
            float g = gain;
            if (fi >= 1 && i < fi) g = gain * static_cast<float>(i) / static_cast<float>(fi);
            // Multiplies onto the fade-in, so overlapping fades combine. With a gain of 1 and `fo`
            // 4, the last frames get 1, 0.75, 0.5 and 0.25. `frames - fo` can't wrap, as `fo` is
            // clamped to `frames`.
            if (fo >= 1 && i >= frames - fo) {
                g = static_cast<float>(frames - i) / static_cast<float>(fo) * g;
            }
            samples[i] *= g;
        }
    }
}

std::optional<PcmBuffer> pcmBufferFromBytes(const AudioFormat& format, const void* bytes,
                                            std::size_t byteCount) {
    if (format.channelCount <= 0 || bytes == nullptr) return std::nullopt;
    const std::size_t frameBytes =
        static_cast<std::size_t>(format.bytesPerSample()) * format.channelCount;
    const std::size_t frames = byteCount / frameBytes;
    if (frames == 0 || frames > UINT32_MAX) return std::nullopt;
    PcmBuffer buffer(format, static_cast<std::uint32_t>(frames));
    buffer.setFrameLength(static_cast<std::uint32_t>(frames));
    const auto* source = static_cast<const std::uint8_t*>(bytes);
    // The source holds its planes one after another. 100 frames of planar float stereo are 800
    // bytes, 400 for each of two planes; trailing bytes short of a whole frame were cut by the
    // division above.
    const std::size_t planeBytes = frames * frameBytes / buffer.planeCount();
    for (int plane = 0; plane < buffer.planeCount(); ++plane) {
        std::memcpy(buffer.plane(plane), source + plane * planeBytes, planeBytes);
    }
    return buffer;
}

}  // namespace qm
