#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

enum class SampleType { float32, int16, int32 };

struct AudioFormat {
    double sampleRate = 48000;
    int channelCount = 2;
    SampleType sampleType = SampleType::float32;
    bool interleaved = false;
    bool operator==(const AudioFormat&) const = default;

    // The engine's common format: 48 kHz, stereo, 32-bit float, non-interleaved.
    static AudioFormat common() { return {}; }
    int bytesPerSample() const { return sampleType == SampleType::int16 ? 2 : 4; }
};

// A block of PCM audio: a format, a frame capacity and a frame length. Non-interleaved buffers
// hold one plane per channel, interleaved ones a single plane. Samples are stored as raw bytes of
// the format's sample type; `floatChannel` gives the planes of non-interleaved float buffers.
class PcmBuffer {
  public:
    PcmBuffer(AudioFormat format, std::uint32_t frameCapacity);

    const AudioFormat& format() const { return format_; }
    std::uint32_t frameCapacity() const { return frameCapacity_; }
    std::uint32_t frameLength() const { return frameLength_; }
    void setFrameLength(std::uint32_t frames) {
        frameLength_ = frames < frameCapacity_ ? frames : frameCapacity_;
    }

    int planeCount() const { return format_.interleaved ? 1 : format_.channelCount; }
    std::uint8_t* plane(int index) { return planes_[static_cast<std::size_t>(index)].data(); }
    const std::uint8_t* plane(int index) const {
        return planes_[static_cast<std::size_t>(index)].data();
    }

    // Channel samples of a non-interleaved 32-bit float buffer; nullptr for other formats.
    float* floatChannel(int channel);
    const float* floatChannel(int channel) const;

  private:
    AudioFormat format_;
    std::uint32_t frameCapacity_;
    std::uint32_t frameLength_ = 0;
    std::vector<std::vector<std::uint8_t>> planes_;
};

using PcmBufferRef = std::shared_ptr<PcmBuffer>;

}  // namespace qm
