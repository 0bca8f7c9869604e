/*
 * Allocates zeroed sample planes of a fixed size and gives typed access to them when the format is
 * planar float.
 */
#include "base/PcmBuffer.h"

namespace qm {

PcmBuffer::PcmBuffer(AudioFormat format, std::uint32_t frameCapacity)
    : format_(format), frameCapacity_(frameCapacity) {
    // For 480 stereo float frames, interleaved storage is one plane of 3840 bytes, and
    // non-interleaved storage is two planes of 1920.
    const std::size_t samplesPerPlane =
        static_cast<std::size_t>(frameCapacity) * (format.interleaved ? format.channelCount : 1);
    planes_.assign(static_cast<std::size_t>(planeCount()),
                   std::vector<std::uint8_t>(samplesPerPlane * format.bytesPerSample()));
}

float* PcmBuffer::floatChannel(int channel) {
    if (format_.interleaved || format_.sampleType != SampleType::float32) return nullptr;
    if (channel < 0 || channel >= format_.channelCount) return nullptr;
    return reinterpret_cast<float*>(plane(channel));
}

const float* PcmBuffer::floatChannel(int channel) const {
    return const_cast<PcmBuffer*>(this)->floatChannel(channel);
}

}  // namespace qm
