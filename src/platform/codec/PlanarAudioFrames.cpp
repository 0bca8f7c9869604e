/*
 * Regroups audio blocks of varying length into fixed-size frames through a FIFO. The next frame's
 * position plus the samples waiting gives where a new block should begin, and pushing compares the
 * block's stamp with that.
 */
#include "platform/codec/PlanarAudioFrames.h"

#include <algorithm>

namespace qm::ffmpeg {

PlanarAudioFrames::PlanarAudioFrames(int channelCount, int sampleRate, int frameSize)
    : channelCount_(channelCount),
      sampleRate_(sampleRate),
      frameSize_(frameSize > 0 ? frameSize : 1024),
      fifo_(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channelCount, frameSize_ * 4)) {}

PlanarAudioFrames::~PlanarAudioFrames() {
    if (fifo_) av_audio_fifo_free(fifo_);
}

tl::expected<void, std::string> PlanarAudioFrames::push(const float* const* channels,
                                                        int frameCount, std::int64_t firstSample) {
    if (!fifo_) return tl::unexpected(std::string("Out of memory"));
    if (frameCount <= 0) return {};
    // With the next frame at 2048 and 512 samples waiting, 2560 is expected. For frames of 1024, a
    // block at 3585 restarts the run, while one at 1500 loses its first 1060 samples.
    const std::int64_t expected = nextSample_ + av_audio_fifo_size(fifo_);
    int skipped = 0;
    // Small clock jitter is absorbed; a gap restarts the run.
    if (nextSample_ < 0 || firstSample - expected > frameSize_) {
        av_audio_fifo_reset(fifo_);
        nextSample_ = firstSample;
    } else if (expected - firstSample > frameSize_) {
        // Stamped before the end of the run (the stamps of a late device callback catching up):
        // what lies before it is dropped, since frames handed out keep their times.
        skipped = static_cast<int>(std::min<std::int64_t>(expected - firstSample, frameCount));
        if (skipped == frameCount) return {};
    }
    void* planes[AV_NUM_DATA_POINTERS] = {};
    for (int c = 0; c < channelCount_ && c < AV_NUM_DATA_POINTERS; ++c) {
        planes[c] = const_cast<float*>(channels[c] + skipped);
    }
    if (av_audio_fifo_write(fifo_, planes, frameCount - skipped) < frameCount - skipped) {
        return tl::unexpected(std::string("Cannot buffer audio"));
    }
    return {};
}

FramePtr PlanarAudioFrames::pop() {
    if (!fifo_ || av_audio_fifo_size(fifo_) < frameSize_) return nullptr;
    FramePtr frame(av_frame_alloc());
    if (!frame) return nullptr;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->nb_samples = frameSize_;
    frame->sample_rate = sampleRate_;
    av_channel_layout_default(&frame->ch_layout, channelCount_);
    // Allocation comes before the FIFO is read, so a failure here loses no samples.
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), frameSize_);
    // The stamp counts samples, not seconds.
    frame->pts = nextSample_;
    nextSample_ += frameSize_;
    return frame;
}

}  // namespace qm::ffmpeg
