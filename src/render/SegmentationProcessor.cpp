/*
 * Hands frames from the caller's thread to a queued task and publishes the finished masks through
 * a lock-guarded state. `process` takes the parameters and the previous mask under the lock, and
 * the task passes that snapshot to `State::run`, which segments, blends and swaps in the new mask.
 * The `inFlight` flag is set on submission and cleared when the task ends, so a frame that arrives
 * in between is dropped instead of piling up.
 */
#include "render/SegmentationProcessor.h"

#include <algorithm>
#include <atomic>

#include "render/ModelPersonSegmenter.h"

namespace qm {

struct SegmentationProcessor::State {
    explicit State(std::unique_ptr<PersonSegmenter> s) : segmenter(std::move(s)) {}

    // Atomic because the destructor sets it without taking the lock while a task may be reading
    // it.
    std::atomic<bool> cancelled{false};

    mutable std::mutex lock;
    MaskBufferRef mask;            // guarded by lock; the previous mask of the next blend too
    bool inFlight = false;         // guarded by lock
    long long desiredQuality = 1;  // guarded by lock
    float smoothing = 0.5f;        // guarded by lock

    // Queue only.
    std::unique_ptr<PersonSegmenter> segmenter;
    SegmentationQuality appliedQuality = SegmentationQuality::balanced;

    void run(const PixelBuffer& frame, SegmentationQuality quality, float smoothing,
             const MaskBufferRef& previous);
};

SegmentationProcessor::SegmentationProcessor()
    : SegmentationProcessor(makeModelPersonSegmenter()) {}

SegmentationProcessor::SegmentationProcessor(std::unique_ptr<PersonSegmenter> segmenter)
    : state_(std::make_shared<State>(std::move(segmenter))) {
    // Brings the segmenter in line with `appliedQuality`, so that `run` can skip `setQuality`
    // until a different level is asked for.
    state_->segmenter->setQuality(state_->appliedQuality);
}

SegmentationProcessor::~SegmentationProcessor() {
    // Work still queued returns at once; the queue's destructor waits for a running request.
    state_->cancelled = true;
}

void SegmentationProcessor::setParameters(long long quality, float smoothing) {
    std::lock_guard guard(state_->lock);
    state_->desiredQuality = quality;
    state_->smoothing = smoothing;
}

void SegmentationProcessor::process(PixelBufferRef frame) {
    if (!frame) return;
    MaskBufferRef previous;
    long long quality = 0;
    float smoothing = 0;
    {
        std::lock_guard guard(state_->lock);
        // Testing and setting the flag under one lock admits a single request. As only that
        // request replaces the mask, the `previous` taken here is still the newest when the blend
        // reads it.
        if (state_->inFlight) return;
        state_->inFlight = true;
        previous = state_->mask;
        quality = state_->desiredQuality;
        smoothing = state_->smoothing;
    }
    std::weak_ptr<State> weak = state_;
    queue_.async([weak, frame = std::move(frame), quality, smoothing, previous] {
        auto state = weak.lock();
        // This return leaves `inFlight` set, which happens only once the processor is being
        // destroyed and takes no more frames.
        if (!state || state->cancelled) return;
        try {
            state->run(*frame, segmentationQualityFromLevel(quality), smoothing, previous);
        } catch (const std::exception&) {
            // Dropped like any failed request: the last good mask stays.
        }
        // Reached after a caught exception too: were the flag left set, `process` would drop every
        // later frame.
        std::lock_guard guard(state->lock);
        state->inFlight = false;
    });
}

void SegmentationProcessor::State::run(const PixelBuffer& frame, SegmentationQuality quality,
                                       float smoothingStrength, const MaskBufferRef& previous) {
    if (quality != appliedQuality) {
        segmenter->setQuality(quality);
        appliedQuality = quality;
    }
    frame.waitUntilReady();
    auto result = segmenter->segment(frame);
    // A failed or empty result keeps the last good mask on screen.
    if (!result || result->width() <= 0 || result->height() <= 0) return;
    auto next = std::make_shared<MaskBuffer>(std::move(*result));
    // `next` is not shared yet, so it is blended without the lock; the lock below covers just the
    // swap, and `mask` never waits for a blend.
    if (smoothingStrength > 0.01f && previous) blend(*next, *previous, smoothingStrength);
    std::lock_guard guard(lock);
    mask = std::move(next);
}

MaskBufferRef SegmentationProcessor::mask() const {
    std::lock_guard guard(state_->lock);
    return state_->mask;
}

bool SegmentationProcessor::isBusy() const {
    std::lock_guard guard(state_->lock);
    return state_->inFlight;
}

float SegmentationProcessor::blendWeight(float smoothing) {
    // Smoothing 0.5 gives 0.575 and smoothing 1 gives 0.15, so within 0..1 a new mask still
    // counts. The clamp matters only for strengths outside that range.
    return std::clamp(1.0f - 0.85f * smoothing, 0.0f, 1.0f);
}

void SegmentationProcessor::blend(MaskBuffer& next, const MaskBuffer& previous, float smoothing) {
    if (next.width() != previous.width() || next.height() != previous.height()) return;
    const float a = blendWeight(smoothing);
    const float b = 1.0f - a;
    const std::size_t count = next.bytesPerRow() * static_cast<std::size_t>(next.height());
    std::uint8_t* out = next.data();
    const std::uint8_t* prev = previous.data();
    for (std::size_t i = 0; i < count; ++i) {
        // With smoothing 0.5, a new value of 200 over a previous 100 gives 115 + 42.5 = 157.5,
        // stored as 157.
        out[i] = static_cast<std::uint8_t>(a * static_cast<float>(out[i]) +
                                           b * static_cast<float>(prev[i]));
    }
}

}  // namespace qm
