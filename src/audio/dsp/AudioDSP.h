#pragma once

#include "audio/dsp/AudioFilterKind.h"
#include "base/PcmBuffer.h"

namespace qm {

// A filter block. The chain calls `prepare` and then `update` before the first `process`;
// `process` works in place on a float, non-interleaved buffer of up to `maxBlockFrames` and never
// allocates, nor does `update`.
class AudioDSP {
  public:
    static constexpr std::uint32_t maxBlockFrames = 8192;

    virtual ~AudioDSP() = default;
    // Sizes and resets the block's state for a stream.
    virtual void prepare(double sampleRate, int channels) = 0;
    // Takes complete (resolved) parameter values; never touches the running state.
    virtual void update(const FilterParams& params) = 0;
    virtual void process(PcmBuffer& buffer) = 0;
};

class PassthroughDSP final : public AudioDSP {
  public:
    void prepare(double, int) override {}
    void update(const FilterParams&) override {}
    void process(PcmBuffer&) override {}
};

}  // namespace qm
