#pragma once

#include <memory>
#include <mutex>

#include "base/PixelBuffer.h"
#include "base/SerialQueue.h"
#include "render/MaskBuffer.h"
#include "render/PersonSegmenter.h"

namespace qm {

// Turns the frames of one video source into a person mask, asynchronously: at most one request
// is queued or running on the processor's own "Quillmarrow.Segmentation" queue, frames that
// arrive meanwhile are dropped, and the render thread only ever reads the newest finished mask.
//
// Threads: `process`, `setParameters` and `mask` are called from the render thread; the
// segmenter runs only on the queue. `State::lock` guards the mask, the in-flight flag and the
// parameters, and is never held while the segmenter runs.
class SegmentationProcessor {
  public:
    // Segments with the models installed beside the program.
    SegmentationProcessor();
    explicit SegmentationProcessor(std::unique_ptr<PersonSegmenter> segmenter);
    ~SegmentationProcessor();
    SegmentationProcessor(const SegmentationProcessor&) = delete;
    SegmentationProcessor& operator=(const SegmentationProcessor&) = delete;

    // Quality level as the layer stores it (0 fast, 1 balanced, 2 accurate; others clamped) and
    // the temporal smoothing strength 0..1. Used from the next submitted frame on.
    void setParameters(long long quality, float smoothing);

    // Submits one frame and returns at once; the frame is dropped while a request is in flight.
    void process(PixelBufferRef frame);

    // The newest finished (smoothed) mask; null until the first result.
    MaskBufferRef mask() const;

    // Whether a request is queued or running.
    bool isBusy() const;

    // The blend weight of a new mask against the previous one: 1 − 0.85 × smoothing, in 0..1.
    static float blendWeight(float smoothing);
    // Exponential smoothing in place: next = a × next + (1 − a) × previous, truncated. Does
    // nothing when the sizes differ.
    static void blend(MaskBuffer& next, const MaskBuffer& previous, float smoothing);

  private:
    struct State;

    std::shared_ptr<State> state_;
    SerialQueue queue_{"Quillmarrow.Segmentation"};
};

}  // namespace qm
