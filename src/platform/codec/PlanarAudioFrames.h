#pragma once

#include <cstdint>
#include <string>
#include <tl/expected.hpp>

#include "platform/codec/FfmpegHandles.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

namespace qm::ffmpeg {

// Collects planar 32-bit float samples (one pointer per channel, e.g. a PCM buffer's planes)
// and hands them out as frames of exactly the encoder's frame size (1024 for AAC), each stamped
// with its presentation time in samples. One owner thread.
class PlanarAudioFrames {
  public:
    PlanarAudioFrames(int channelCount, int sampleRate, int frameSize);
    ~PlanarAudioFrames();
    PlanarAudioFrames(const PlanarAudioFrames&) = delete;
    PlanarAudioFrames& operator=(const PlanarAudioFrames&) = delete;

    // `firstSample`: the stream position of the block's first sample. Within one frame of the
    // expected position the block continues the run; past it (a gap) the buffered remainder is
    // dropped and a new run starts; before it, the part of the block that lies before the run's
    // end is dropped, so frame times only rise.
    tl::expected<void, std::string> push(const float* const* channels, int frameCount,
                                         std::int64_t firstSample);
    // The next full frame, or nullptr when fewer than frameSize samples wait.
    FramePtr pop();

  private:
    int channelCount_;
    int sampleRate_;
    int frameSize_;
    AVAudioFifo* fifo_;
    std::int64_t nextSample_ = -1;  // position of the fifo's first sample
};

}  // namespace qm::ffmpeg
