/*
 * Drives SegmentationProcessor with a scripted segmenter, so the tests decide what each request
 * returns and when it finishes. The processor owns the segmenter, while a shared Log lets the test
 * watch and hold calls from outside; once a request may be running, both sides touch the Log only
 * under its mutex. A typical test submits a frame, waits until the processor is no longer busy,
 * then checks the published mask or the recorded calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "render/SegmentationProcessor.h"

namespace qm {
namespace {

// A segmenter that returns masks the test scripts, one per call, and can hold a call until the
// test lets it go.
class ScriptedSegmenter final : public PersonSegmenter {
  public:
    // Held by shared pointer because the segmenter is moved into the processor; the test's own
    // reference keeps the records readable even after the processor is destroyed. The one
    // condition variable signals both ways: a call has arrived, or a call may go on.
    struct Log {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<SegmentationQuality> qualities;  // every setQuality
        int calls = 0;
        bool holding = false;
        // Compared with the zero-based call number: a value of 1 lets call 0 return, while call 1
        // still blocks if `holding` is set.
        int released = 0;
    };

    ScriptedSegmenter(std::shared_ptr<Log> log,
                      std::vector<tl::expected<MaskBuffer, SegmentationError>> results)
        : log_(std::move(log)), results_(std::move(results)) {}

    void setQuality(SegmentationQuality quality) override {
        std::lock_guard guard(log_->lock);
        log_->qualities.push_back(quality);
    }

    // The call is counted and announced before it blocks, so a test can wait until a request is
    // really running. Waiting gives up the mutex, which lets the test change the Log meanwhile.
    tl::expected<MaskBuffer, SegmentationError> segment(const PixelBuffer&) override {
        std::unique_lock guard(log_->lock);
        const int call = log_->calls++;
        log_->changed.notify_all();
        log_->changed.wait(guard, [&] { return !log_->holding || log_->released > call; });
        // The script repeats from its start when it runs out, so a single result serves any number
        // of calls. It must not be empty, as the remainder would then divide by zero.
        return results_.at(static_cast<std::size_t>(call) % results_.size());
    }

  private:
    std::shared_ptr<Log> log_;
    std::vector<tl::expected<MaskBuffer, SegmentationError>> results_;
};

MaskBuffer filled(int width, int height, std::uint8_t value) {
    MaskBuffer mask(width, height);
    std::fill(mask.data(), mask.data() + width * height, value);
    return mask;
}

// Waits for the processor's queue to finish the request in flight (no timers involved).
void drain(const SegmentationProcessor& processor) {
    while (processor.isBusy()) std::this_thread::yield();
}

struct Fixture {
    explicit Fixture(std::vector<tl::expected<MaskBuffer, SegmentationError>> results)
        : log(std::make_shared<ScriptedSegmenter::Log>()),
          processor(std::make_unique<ScriptedSegmenter>(log, std::move(results))) {}

    // Waiting here matters: a frame submitted while the previous one is still running would be
    // dropped, and the script would not advance.
    void submitAndWait() {
        processor.process(frame);
        drain(processor);
    }

    // Must stay declared before `processor`: members are initialised in declaration order, and the
    // segmenter given to the processor copies this pointer.
    std::shared_ptr<ScriptedSegmenter::Log> log;
    SegmentationProcessor processor;
    PixelBufferRef frame = PixelBuffer::create(32, 18);
};

TEST(SegmentationProcessor, DropsFramesWhileARequestIsInFlight) {
    Fixture f({filled(4, 4, 200)});
    {
        std::lock_guard guard(f.log->lock);
        // Set before the first frame is submitted, so that call cannot finish before the checks
        // below.
        f.log->holding = true;
    }
    f.processor.process(f.frame);
    {
        std::unique_lock guard(f.log->lock);
        f.log->changed.wait(guard, [&] { return f.log->calls == 1; });
    }
    EXPECT_TRUE(f.processor.isBusy());
    f.processor.process(f.frame);  // dropped
    f.processor.process(f.frame);  // dropped
    EXPECT_EQ(f.processor.mask(), nullptr);
    {
        std::lock_guard guard(f.log->lock);
        f.log->released = 1;
        f.log->changed.notify_all();
    }
    drain(f.processor);
    ASSERT_NE(f.processor.mask(), nullptr);
    EXPECT_EQ(f.processor.mask()->at(0, 0), 200);
    {
        std::lock_guard guard(f.log->lock);
        EXPECT_EQ(f.log->calls, 1);
        // Needed for the next submission: with `released` at 1, call 1 would fail the test 1 > 1
        // and wait forever.
        f.log->holding = false;
    }
    f.submitAndWait();  // accepted again once the first finished
    std::lock_guard guard(f.log->lock);
    EXPECT_EQ(f.log->calls, 2);
}

TEST(SegmentationProcessor, ClampsQualityAndAppliesItOnlyWhenItChanges) {
    Fixture f({filled(2, 2, 10)});
    struct Case {
        long long level;
        SegmentationQuality expected;
    };
    // Out-of-range levels land on the nearest end: 5 gives accurate, -1 gives fast.
    const Case cases[] = {{5, SegmentationQuality::accurate},
                          {5, SegmentationQuality::accurate},
                          {-1, SegmentationQuality::fast},
                          {1, SegmentationQuality::balanced}};
    for (const Case& c : cases) {
        f.processor.setParameters(c.level, 0);
        f.submitAndWait();
    }
    std::lock_guard guard(f.log->lock);
    // Construction sets balanced; repeated levels are not applied again.
    EXPECT_EQ(f.log->qualities, (std::vector<SegmentationQuality>{
                                    SegmentationQuality::balanced, SegmentationQuality::accurate,
                                    SegmentationQuality::fast, SegmentationQuality::balanced}));
}

TEST(SegmentationProcessor, BlendWeightFollowsSmoothing) {
    struct Case {
        float smoothing, weight;
    };
    // The expected weights follow 1 − 0.85 × smoothing, limited to 0..1: 0.5 gives 0.575, while 2
    // would give −0.7 and becomes 0.
    for (const Case& c : {Case{0, 1}, Case{0.5f, 0.575f}, Case{1, 0.15f}, Case{0.02f, 0.983f},
                          Case{2, 0}, Case{-1, 1}}) {
        SCOPED_TRACE(c.smoothing);
        EXPECT_NEAR(SegmentationProcessor::blendWeight(c.smoothing), c.weight, 1e-6);
    }
}

TEST(SegmentationProcessor, SmoothsSameSizedMasksAndPublishesOthersUnblended) {
    // Both sizes hold 16 pixels, so comparing pixel counts alone would wrongly blend the third
    // mask with the second.
    Fixture f({filled(4, 4, 200), filled(4, 4, 0), filled(8, 2, 100), filled(8, 2, 0)});
    f.processor.setParameters(1, 1.0f);  // a = 0.15
    f.submitAndWait();
    EXPECT_EQ(f.processor.mask()->at(0, 0), 200);  // first mask: nothing to blend with
    f.submitAndWait();
    EXPECT_EQ(f.processor.mask()->at(3, 3), 170);  // 0.15 × 0 + 0.85 × 200, truncated
    f.submitAndWait();
    EXPECT_EQ(f.processor.mask()->width(), 8);
    EXPECT_EQ(f.processor.mask()->at(0, 0), 100);  // new size: a fresh reference
    f.processor.setParameters(1, 0.01f);           // at or below 0.01: no smoothing
    f.submitAndWait();
    EXPECT_EQ(f.processor.mask()->at(7, 1), 0);
}

TEST(SegmentationProcessor, FailedRequestKeepsTheLastMaskAndAcceptsTheNextFrame) {
    Fixture f({filled(4, 4, 90), tl::unexpected(SegmentationError::inferenceFailed),
               filled(0, 0, 0), filled(4, 4, 30)});
    // With smoothing off, the final mask shows exactly 30 instead of a mix with the earlier 90.
    f.processor.setParameters(1, 0);
    f.submitAndWait();
    auto good = f.processor.mask();
    f.submitAndWait();  // error
    EXPECT_EQ(f.processor.mask(), good);
    f.submitAndWait();  // empty result
    EXPECT_EQ(f.processor.mask(), good);
    f.submitAndWait();
    EXPECT_EQ(f.processor.mask()->at(0, 0), 30);
}

TEST(SegmentationProcessor, DestroyingWaitsForTheRunningRequestAndStartsNoOther) {
    auto log = std::make_shared<ScriptedSegmenter::Log>();
    log->holding = true;
    auto processor = std::make_unique<SegmentationProcessor>(std::make_unique<ScriptedSegmenter>(
        log, std::vector<tl::expected<MaskBuffer, SegmentationError>>{filled(1, 1, 1)}));
    processor->process(PixelBuffer::create(4, 4));
    {
        std::unique_lock guard(log->lock);
        // Destruction must begin with the request already inside the segmenter, or the test would
        // not show that it waits for a running one.
        log->changed.wait(guard, [&] { return log->calls == 1; });
    }
    std::atomic<bool> destroyed{false};
    // Destroying blocks until the held call returns, and this thread is the one that releases it,
    // so doing both here would deadlock.
    std::thread destroyer([&] {
        processor.reset();
        destroyed = true;
    });
    // While the request is held, the processor cannot be gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed);
    {
        std::lock_guard guard(log->lock);
        log->released = 1;
    }
    log->changed.notify_all();
    destroyer.join();
    EXPECT_TRUE(destroyed);
    std::lock_guard guard(log->lock);
    EXPECT_EQ(log->calls, 1);
}

}  // namespace
}  // namespace qm
