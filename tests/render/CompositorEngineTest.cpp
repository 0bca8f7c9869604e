#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <thread>

#include "base/HostClock.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/TextureUploadCache.h"
#include "render/CompositorEngine.h"
#include "render/PersonSegmenter.h"
#include "render/SegmentationProcessor.h"
#include "scene/StaticSource.h"

namespace qm {
namespace {

PixelBufferRef whitePicture() {
    auto picture = PixelBuffer::create(64, 36);
    picture->fill(255, 255, 255, 255);
    return picture;
}

RenderLayer layerOf(const std::string& source, KeyMode key = KeyMode::none) {
    RenderLayer layer;
    layer.sourceID = source;
    layer.keyMode = key;
    return layer;
}

RenderPlan onePlan() { return RenderPlan{{layerOf("white")}}; }

// Counts its frames and signals the first one.
class CountingSegmenter final : public PersonSegmenter {
  public:
    explicit CountingSegmenter(std::shared_ptr<std::promise<void>> firstFrame)
        : firstFrame_(std::move(firstFrame)) {}
    void setQuality(SegmentationQuality) override {}
    tl::expected<MaskBuffer, SegmentationError> segment(const PixelBuffer&) override {
        if (firstFrame_) std::exchange(firstFrame_, nullptr)->set_value();
        return MaskBuffer(8, 8);
    }

  private:
    std::shared_ptr<std::promise<void>> firstFrame_;
};

class CompositorEngineTest : public testing::Test {
  protected:
    CompositorEngineTest() {
        auto frameClock = std::make_unique<ManualFrameClock>();
        frameClock_ = frameClock.get();
        engine = std::make_unique<CompositorEngine>(
            GpuContext::shared(), clock, std::move(frameClock), [this] {
                ++segmentersMade;
                auto promise = std::make_shared<std::promise<void>>();
                segmented.push_back(promise->get_future());
                return std::make_unique<SegmentationProcessor>(
                    std::make_unique<CountingSegmenter>(promise));
            });
        engine->addSource(std::make_shared<StaticSource>("white", "White", whitePicture()));
    }

    // Ticks the frame clock `count` times at `hertz`, the host clock following.
    void tick(int count, double hertz = 60) {
        for (int i = 0; i < count; ++i) {
            clock.advance(1.0 / hertz);
            frameClock_->tick(clock.now());
        }
    }

    ManualHostClock clock{100.0};
    ManualFrameClock* frameClock_ = nullptr;
    std::unique_ptr<CompositorEngine> engine;
    int segmentersMade = 0;
    std::vector<std::future<void>> segmented;
};

TEST_F(CompositorEngineTest, RendersAtMostSixtyOneTicksASecond) {
    engine->start();
    engine->start();
    tick(12, 120);
    EXPECT_EQ(6, engine->tickCount());
    tick(12, 60);
    EXPECT_EQ(18, engine->tickCount());
}

TEST_F(CompositorEngineTest, MeasuresTicksPerSecondOverEachFullSecond) {
    engine->start();
    tick(60);
    EXPECT_EQ(0, engine->measuredFPS());
    // The first window closes one second after the first tick (the tick that opened it counts).
    tick(2);
    EXPECT_NEAR(61, engine->measuredFPS(), 1.01);
}

TEST_F(CompositorEngineTest, PublishesEveryCanvasAndFeedsTheSinks) {
    std::vector<std::pair<PixelBufferRef, double>> program, vertical, vcam;
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setPreviewPlanProvider([] { return onePlan(); });
    engine->setVerticalPlanProvider([](double) { return onePlan(); });
    engine->setVerticalPreviewPlanProvider([] { return onePlan(); });
    engine->setOnProgramFrame([&](const PixelBufferRef& f, double t) {
        program.push_back({f, t});
    });
    engine->setOnVerticalFrame([&](const PixelBufferRef& f, double t) {
        vertical.push_back({f, t});
    });
    engine->setVcamSink([&](const PixelBufferRef& f, double t) { vcam.push_back({f, t}); });
    EXPECT_FALSE(engine->studioPixelBuffer());
    engine->start();
    tick(1);
    ASSERT_EQ(1u, program.size());
    EXPECT_EQ(clock.now(), program[0].second);
    EXPECT_EQ(engine->programPixelBuffer(), program[0].first);
    // A 1920×1080 program goes to the virtual camera as the same buffer.
    ASSERT_EQ(1u, vcam.size());
    EXPECT_EQ(program[0].first, vcam[0].first);
    ASSERT_EQ(1u, vertical.size());
    EXPECT_EQ(engine->verticalPixelBuffer(), vertical[0].first);
    struct Slot {
        const char* name;
        PixelBufferRef buffer;
        int width, height;
    };
    for (const Slot& s :
         {Slot{"program", engine->programPixelBuffer(), 1920, 1080},
          Slot{"preview", engine->previewPixelBuffer(), 1920, 1080},
          Slot{"vertical", engine->verticalPixelBuffer(), 1080, 1920},
          Slot{"vertical preview", engine->verticalPreviewPixelBuffer(), 1080, 1920}}) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.buffer);
        EXPECT_EQ(s.width, s.buffer->width());
        EXPECT_EQ(s.height, s.buffer->height());
        s.buffer->waitUntilReady();
        EXPECT_EQ(255, s.buffer->row(s.height / 2)[s.width * 2]);  // white layer drawn
    }
    // No studio provider: the studio slot keeps what it held.
    EXPECT_FALSE(engine->studioPixelBuffer());
    engine->setStudioPlanProvider([](double) { return onePlan(); });
    tick(1);
    ASSERT_TRUE(engine->studioPixelBuffer());
    EXPECT_EQ(1920, engine->studioPixelBuffer()->width());
}

// A monitor showing what its output shows gets that frame, drawn once; any other plan is drawn
// on every tick, so a watched canvas is never skipped.
TEST_F(CompositorEngineTest, MonitorsShowingTheirOutputShareItsFrameAndOthersAreDrawn) {
    RenderPlan half{{layerOf("white")}};
    half.layers[0].size = {0.5, 0.5};
    bool sameAsOutput = true;
    auto monitorPlan = [&] { return sameAsOutput ? onePlan() : half; };
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setVerticalPlanProvider([](double) { return onePlan(); });
    engine->setPreviewPlanProvider(monitorPlan);
    engine->setVerticalPreviewPlanProvider(monitorPlan);
    engine->setStudioPlanProvider([&](double) { return monitorPlan(); });
    engine->start();
    struct Pair {
        const char* name;
        PixelBufferRef (CompositorEngine::*monitor)() const;
        PixelBufferRef (CompositorEngine::*output)() const;
    };
    const Pair pairs[] = {
        {"preview", &CompositorEngine::previewPixelBuffer, &CompositorEngine::programPixelBuffer},
        {"studio", &CompositorEngine::studioPixelBuffer, &CompositorEngine::programPixelBuffer},
        {"vertical preview", &CompositorEngine::verticalPreviewPixelBuffer,
         &CompositorEngine::verticalPixelBuffer},
    };
    for (const bool same : {true, false}) {
        sameAsOutput = same;
        for (int round = 0; round < 3; ++round) {
            tick(1);
            for (const auto& p : pairs) {
                SCOPED_TRACE(std::string(p.name) + (same ? " same" : " other"));
                const PixelBufferRef monitor = (engine.get()->*p.monitor)();
                const PixelBufferRef output = (engine.get()->*p.output)();
                ASSERT_TRUE(monitor && output);
                EXPECT_EQ(monitor == output, same);
                monitor->waitUntilReady();
                const int x = monitor->width() / 8, y = monitor->height() / 2;
                // The whole-canvas layer is white at an eighth of the width; the half one is not.
                EXPECT_EQ(monitor->row(y)[x * 4], same ? 255 : 0);
            }
        }
    }
}

void expectOpaqueBlack(const PixelBufferRef& frame, int width, int height) {
    ASSERT_TRUE(frame);
    EXPECT_EQ(width, frame->width());
    EXPECT_EQ(height, frame->height());
    frame->waitUntilReady();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i == 3 ? 255 : 0, frame->row(height / 2)[width / 2 * 4 + i]);
}

TEST_F(CompositorEngineTest, EmptyOutputCanvasesClearTheirMonitorsButFeedOpaqueBlack) {
    std::vector<PixelBufferRef> program, vcam, vertical;
    bool empty = false;
    engine->setProgramPlanProvider([&](double) { return empty ? RenderPlan{} : onePlan(); });
    engine->setVerticalPlanProvider([&](double) { return empty ? RenderPlan{} : onePlan(); });
    engine->setOnProgramFrame([&](const PixelBufferRef& f, double) { program.push_back(f); });
    engine->setOnVerticalFrame([&](const PixelBufferRef& f, double) { vertical.push_back(f); });
    engine->setVcamSink([&](const PixelBufferRef& f, double) { vcam.push_back(f); });
    engine->setCanvasSize(2560, 1440);
    engine->start();
    tick(1);
    ASSERT_TRUE(engine->programPixelBuffer());
    ASSERT_TRUE(engine->verticalPixelBuffer());
    empty = true;
    tick(3);
    EXPECT_FALSE(engine->programPixelBuffer());
    EXPECT_FALSE(engine->verticalPixelBuffer());
    ASSERT_EQ(4u, program.size());
    ASSERT_EQ(4u, vcam.size());
    ASSERT_EQ(4u, vertical.size());
    for (int i = 1; i < 4; ++i) {
        expectOpaqueBlack(program[i], 2560, 1440);
        expectOpaqueBlack(vcam[i], 1920, 1080);
        expectOpaqueBlack(vertical[i], 1080, 1920);
    }
}

TEST_F(CompositorEngineTest, UnchangedFilteredStillsOfOneSizeAreUploadedOnceEach) {
    auto stillA = std::make_shared<StaticSource>("a", "A", whitePicture());
    auto stillB = std::make_shared<StaticSource>("b", "B", whitePicture());
    engine->addSource(stillA);
    engine->addSource(stillB);
    RenderPlan plan{{layerOf("a"), layerOf("b")}};
    for (auto& layer : plan.layers)
        layer.videoFilters = {VideoFilterConfig::make(VideoFilterKind::bw)};
    engine->setProgramPlanProvider([&](double) { return plan; });
    const TextureUploadCache& cache = GpuContext::shared().textureCache();
    const std::size_t before = cache.uploadCount();
    engine->start();
    tick(10);
    EXPECT_EQ(cache.uploadCount() - before, 2u);
    stillA->publish(Frame{whitePicture(), clock.now()});
    tick(10);
    EXPECT_EQ(cache.uploadCount() - before, 3u);
}

TEST_F(CompositorEngineTest, LargeProgramReachesTheVirtualCameraScaledTo1080p) {
    std::vector<PixelBufferRef> program, vcam;
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setOnProgramFrame([&](const PixelBufferRef& f, double) { program.push_back(f); });
    engine->setVcamSink([&](const PixelBufferRef& f, double) { vcam.push_back(f); });
    engine->setCanvasSize(3840, 2160);
    engine->start();
    tick(1);
    ASSERT_EQ(1u, vcam.size());
    EXPECT_NE(program[0], vcam[0]);
    EXPECT_EQ(3840, program[0]->width());
    ASSERT_EQ(1920, vcam[0]->width());
    ASSERT_EQ(1080, vcam[0]->height());
    vcam[0]->waitUntilReady();
    EXPECT_EQ(255, vcam[0]->row(540)[960 * 4 + 1]);  // the white layer, scaled
}

TEST_F(CompositorEngineTest, NewCanvasSizeEmptiesProgramAndPreviewUntilTheNextTick) {
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setPreviewPlanProvider([] { return onePlan(); });
    engine->start();
    tick(1);
    auto before = engine->programPixelBuffer();
    ASSERT_TRUE(before);
    engine->setCanvasSize(1920, 1080);
    EXPECT_EQ(before, engine->programPixelBuffer());
    engine->setCanvasSize(2560, 1440);
    EXPECT_FALSE(engine->programPixelBuffer());
    EXPECT_FALSE(engine->previewPixelBuffer());
    tick(1);
    ASSERT_TRUE(engine->programPixelBuffer());
    EXPECT_EQ(2560, engine->programPixelBuffer()->width());
    EXPECT_EQ(1440, engine->previewPixelBuffer()->height());
}

// Readers that keep every frame (a stalled output, a monitor that never lets go) empty the
// canvas's pool; the monitor then keeps the last picture instead of going black, and the
// outputs skip the frames that could not be drawn.
TEST_F(CompositorEngineTest, AnEmptiedPoolKeepsTheLastPictureOnItsMonitor) {
    engine->addSource(std::make_shared<StaticSource>("other", "Other", whitePicture()));
    std::vector<PixelBufferRef> kept;
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setPreviewPlanProvider([] { return RenderPlan{{layerOf("other")}}; });
    engine->setOnProgramFrame([&](const PixelBufferRef& f, double) { kept.push_back(f); });
    engine->start();
    std::vector<PixelBufferRef> previews;
    for (int i = 0; i < 40; ++i) {
        tick(1);
        SCOPED_TRACE(i);
        ASSERT_TRUE(engine->programPixelBuffer());
        ASSERT_TRUE(engine->previewPixelBuffer());
        previews.push_back(engine->previewPixelBuffer());
    }
    EXPECT_LT(kept.size(), 40u);
    for (const auto& frame : kept) ASSERT_TRUE(frame);
    EXPECT_EQ(engine->programPixelBuffer(), kept.back());

    // Once the readers let go, new frames are drawn again.
    kept.clear();
    previews.clear();
    tick(1);
    EXPECT_EQ(kept.size(), 1u);
}

// The replay's conversion backlog (8 frames), the program and preview monitors (2 each, the
// preview showing the program's frames) and the virtual camera's frame may all be held at once.
TEST_F(CompositorEngineTest, ThePoolHoldsWhatTheProgramsReadersMayKeepAtOnce) {
    std::deque<PixelBufferRef> kept;
    int frames = 0;
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setOnProgramFrame([&](const PixelBufferRef& f, double) {
        ++frames;
        kept.push_back(f);
        if (kept.size() > 14) kept.pop_front();
    });
    engine->start();
    tick(60);
    EXPECT_EQ(frames, 60);
}

TEST_F(CompositorEngineTest, ThumbnailsComeEverySixthTickAndGoWithTheirScenes) {
    MixerScene wide, tall;
    wide.layers.push_back(LayerState("white"));
    tall.layers.push_back(LayerState("white"));
    engine->setAuxScenes({{wide.id, wide}});
    engine->setVerticalAuxScenes({{tall.id, tall}});
    engine->start();
    tick(5);
    EXPECT_FALSE(engine->thumbnail(wide.id));
    tick(1);
    ASSERT_TRUE(engine->thumbnail(wide.id));
    ASSERT_TRUE(engine->thumbnail(tall.id));
    EXPECT_EQ(480, engine->thumbnail(wide.id)->width());
    EXPECT_EQ(270, engine->thumbnail(wide.id)->height());
    EXPECT_EQ(270, engine->thumbnail(tall.id)->width());
    EXPECT_EQ(480, engine->thumbnail(tall.id)->height());
    engine->setAuxScenes({});
    EXPECT_FALSE(engine->thumbnail(wide.id));
    EXPECT_TRUE(engine->thumbnail(tall.id));
}

TEST_F(CompositorEngineTest, FeedsSegmentersOnlyForLayersThatUseThem) {
    engine->addSource(std::make_shared<StaticSource>("camera", "Camera", whitePicture()));
    engine->setProgramPlanProvider([](double) {
        return RenderPlan{{layerOf("white", KeyMode::chroma),
                           layerOf("camera", KeyMode::personSegmentation), layerOf("white")}};
    });
    engine->setPreviewPlanProvider(
        [] { return RenderPlan{{layerOf("camera", KeyMode::personSegmentation)}}; });
    engine->start();
    tick(3);
    EXPECT_EQ(1, segmentersMade);
    ASSERT_EQ(1u, segmented.size());
    EXPECT_EQ(std::future_status::ready, segmented[0].wait_for(std::chrono::seconds(10)));
}

TEST_F(CompositorEngineTest, PresenterHookAppliesToPreviewsOnlyWhileLive) {
    int applied = 0, ticked = 0;
    bool live = false;
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setPreviewPlanProvider([] { return onePlan(); });
    engine->setPreviewIsLive([&] { return live; });
    engine->setVerticalPreviewIsLive([&] { return live; });
    engine->setPresenterTick([&](double) { ++ticked; });
    engine->setPresenterApply([&](RenderPlan plan) {
        ++applied;
        return plan;
    });
    engine->start();
    tick(1);
    EXPECT_EQ(1, ticked);
    EXPECT_EQ(2, applied);  // program and vertical program
    live = true;
    tick(1);
    EXPECT_EQ(6, applied);
}

TEST_F(CompositorEngineTest, TicksNeverOverlap) {
    int ticksInSink = 0;
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setOnProgramFrame([&](const PixelBufferRef&, double now) {
        ++ticksInSink;
        // Another thread's tick while this one runs is dropped.
        std::thread other([&] { engine->displayLinkFired(now + 1); });
        other.join();
    });
    engine->start();
    tick(1);
    EXPECT_EQ(1, ticksInSink);
    EXPECT_EQ(1, engine->tickCount());
}

TEST_F(CompositorEngineTest, FrameLookupsGoThroughTheSourceTable) {
    ASSERT_TRUE(engine->latestFrame("white"));
    EXPECT_EQ((std::pair<double, double>{64, 36}), engine->sourceSize("white"));
    EXPECT_FALSE(engine->sourceSize("unknown"));
    engine->removeSource("white");
    EXPECT_FALSE(engine->latestFrame("white"));
}

}  // namespace
}  // namespace qm
