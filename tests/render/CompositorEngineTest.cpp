/*
 * Drives the compositor engine one tick at a time on hand-moved clocks and checks what it draws,
 * at what size, how often and who receives it. A test installs plan providers and sinks, opens
 * monitor watches for the canvases it wants drawn, starts the engine and calls tick(). Each tick
 * asks the providers for plans, and the resulting frames show up in the engine's canvas slots, in
 * the sinks and, where a draw probe is set, in the fixture's list of draws. Frames are compared by
 * buffer identity to tell sharing from redrawing, and pixels are read only after waitUntilReady().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <future>
#include <thread>
#include <tuple>

#include "CanvasFixtures.h"
#include "base/HostClock.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/TextureUploadCache.h"
#include "render/CompositorEngine.h"
#include "render/PersonSegmenter.h"
#include "render/ReducedPictureCache.h"
#include "render/SegmentationProcessor.h"
#include "scene/StaticSource.h"

namespace qm {
namespace {

// A fresh buffer on every call, so two stills made from it are separate pictures with equal
// pixels. 64×36 is 16:9 like the default canvas, and every byte is 255, so a test may look at
// whichever channel it likes.
PixelBufferRef whitePicture() {
    auto picture = PixelBuffer::create(64, 36);
    picture->fill(255, 255, 255, 255);
    return picture;
}

// Fields not set here keep their defaults, which make the layer cover the whole canvas; tests that
// need something smaller change size and center afterwards.
RenderLayer layerOf(const std::string& source, KeyMode key = KeyMode::none) {
    RenderLayer layer;
    layer.sourceID = source;
    layer.keyMode = key;
    return layer;
}

// Builds a new plan on each call. Two providers returning it give equal but separate plans, so an
// output and its monitor can share a frame only if the engine compares what the plans contain.
RenderPlan onePlan() { return RenderPlan{{layerOf("white")}}; }

// Counts its frames and signals the first one.
class CountingSegmenter final : public PersonSegmenter {
  public:
    explicit CountingSegmenter(std::shared_ptr<std::promise<void>> firstFrame)
        : firstFrame_(std::move(firstFrame)) {}
    void setQuality(SegmentationQuality) override {}
    tl::expected<MaskBuffer, SegmentationError> segment(const PixelBuffer&) override {
        // The exchange leaves the pointer null, so the promise is fulfilled on the first frame
        // only. A second set_value() on the same promise would throw std::future_error.
        if (firstFrame_) std::exchange(firstFrame_, nullptr)->set_value();
        // The mask has a fixed size whatever picture comes in; the tests look at whether
        // segmentation ran, not at its result.
        return MaskBuffer(8, 8);
    }

  private:
    // Null once the first frame has been signalled.
    std::shared_ptr<std::promise<void>> firstFrame_;
};

// Holds an engine with one source, "white", and both clocks under the test's control. The engine
// is built but not started, so each test can install its providers first.
class CompositorEngineTest : public testing::Test {
  protected:
    CompositorEngineTest() {
        auto frameClock = std::make_unique<ManualFrameClock>();
        // Taken before the move below, since the engine owns the clock from then on. The pointer
        // is good for as long as the engine lives.
        frameClock_ = frameClock.get();
        engine = std::make_unique<CompositorEngine>(
            GpuContext::shared(), clock, std::move(frameClock), [this] {
                // Each run of this factory leaves two traces: the count, and a future at the same
                // index in `segmented` that becomes ready when that segmenter sees its first
                // frame.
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
        // The host clock moves before the tick, so the first tick at 60 hertz carries 100 + 1/60 s
        // and the tick's time equals clock.now(). A draw probe may move the clock further during
        // the tick, which makes the gap to the next one longer than 1/hertz.
        for (int i = 0; i < count; ++i) {
            clock.advance(1.0 / hertz);
            frameClock_->tick(clock.now());
        }
    }

    // A monitor of `canvas` shown at `width`×`height` device pixels for the test's life.
    MonitorDemand::Watch& showMonitor(EngineCanvas canvas, int width, int height) {
        watches.push_back(engine->watchCanvas(canvas));
        watches.back()->setShownSize(width, height);
        return *watches.back();
    }
    // Monitors of every canvas only monitors take, at least as large as the canvas.
    void showFullSizeMonitors() {
        // The program is left out because it is drawn without a monitor. 4000 exceeds both sides
        // of every canvas size used with this helper, up to 2560×1440, so the canvas itself sets
        // the drawn size.
        for (auto canvas : {EngineCanvas::preview, EngineCanvas::vertical,
                            EngineCanvas::verticalPreview, EngineCanvas::studio}) {
            showMonitor(canvas, 4000, 4000);
        }
    }
    // Counts the canvases drawn, by kind, with their sizes.
    void countDraws() {
        // Replaces the probe as a whole; a test that needs its own probe has to fill `draws`
        // itself if it wants to use drawsOf().
        engine->setDrawProbe([this](EngineCanvas canvas, int width, int height) {
            draws.push_back({canvas, width, height});
        });
    }
    // The defaulted comparison lets a test compare a whole tick's draws as one vector, which
    // checks their order and sizes as well as their number.
    struct Draw {
        EngineCanvas canvas;
        int width, height;
        bool operator==(const Draw&) const = default;
    };
    // Counts since the last draws.clear(), or since the probe was set.
    int drawsOf(EngineCanvas canvas) const {
        return static_cast<int>(std::count_if(draws.begin(), draws.end(),
                                              [&](const Draw& d) { return d.canvas == canvas; }));
    }

    // Members are destroyed in reverse order, so the engine goes before `draws`, `watches` and
    // this clock. The clock must stay declared above the engine, and a watch left in `watches` has
    // to cope with outliving its engine.
    ManualHostClock clock{100.0};
    ManualFrameClock* frameClock_ = nullptr;
    std::vector<std::unique_ptr<MonitorDemand::Watch>> watches;
    std::vector<Draw> draws;
    std::unique_ptr<CompositorEngine> engine;
    int segmentersMade = 0;
    std::vector<std::future<void>> segmented;
};

// At 120 hertz the ticks are 8.3 ms apart, less than 1/61 s (16.4 ms), so every second one is
// dropped: ticks 1, 3, 5, 7, 9 and 11 render, making 6. At 60 hertz the gap is 16.7 ms and all 12
// render, giving 18. The repeated start() must not disturb the count.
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
    // Sixty ticks span only 59 intervals, 59/60 s, so no window has closed yet and the rate still
    // reads zero.
    EXPECT_EQ(0, engine->measuredFPS());
    // The first window closes one second after the first tick (the tick that opened it counts).
    tick(2);
    // If the window closes on tick 61 the rate is 61 ticks over 1 s. Should rounding in the summed
    // clock make that a hair under a second, it closes on tick 62 with 62 ticks over 61/60 s,
    // about 60.98. The second extra tick and the tolerance allow for both.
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
    engine->setVerticalOutputIsLive([] { return true; });
    showFullSizeMonitors();
    // The studio has a monitor but no plan provider, here and in the first tick, so its slot stays
    // empty until a provider is set further down.
    EXPECT_FALSE(engine->studioPixelBuffer());
    engine->start();
    tick(1);
    ASSERT_EQ(1u, program.size());
    // Sinks get the time of the tick itself, not a later reading of the clock.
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
        // A pixel takes four bytes, so byte width × 2 is the first channel of the pixel at width /
        // 2: for 1920 that is byte 3840, column 960, the middle of the canvas.
        EXPECT_EQ(255, s.buffer->row(s.height / 2)[s.width * 2]);  // white layer drawn
    }
    // No studio provider: the studio slot keeps what it held.
    EXPECT_FALSE(engine->studioPixelBuffer());
    // A provider set while the engine runs takes effect on the next tick; no restart is needed.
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
    // Reads the flag by reference at each tick, so flipping it below changes the plans of all
    // three monitors without installing new providers.
    auto monitorPlan = [&] { return sameAsOutput ? onePlan() : half; };
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setVerticalPlanProvider([](double) { return onePlan(); });
    engine->setPreviewPlanProvider(monitorPlan);
    engine->setVerticalPreviewPlanProvider(monitorPlan);
    engine->setStudioPlanProvider([&](double) { return monitorPlan(); });
    engine->setVerticalOutputIsLive([] { return true; });
    showFullSizeMonitors();
    engine->start();
    struct Pair {
        const char* name;
        PixelBufferRef (CompositorEngine::*monitor)() const;
        PixelBufferRef (CompositorEngine::*output)() const;
    };
    // Preview and studio are measured against the program, the vertical preview against the
    // vertical program. Each pair names the slot a monitor reads and the output slot whose frame
    // it should share.
    const Pair pairs[] = {
        {"preview", &CompositorEngine::previewPixelBuffer, &CompositorEngine::programPixelBuffer},
        {"studio", &CompositorEngine::studioPixelBuffer, &CompositorEngine::programPixelBuffer},
        {"vertical preview", &CompositorEngine::verticalPreviewPixelBuffer,
         &CompositorEngine::verticalPixelBuffer},
    };
    // The shared phase comes first, so the second also shows that a monitor leaves the output's
    // frame as soon as its plan differs. Three ticks each show that the choice holds beyond the
    // first tick.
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

// Looks at the centre pixel: bytes 0 to 2 must be 0 and byte 3, the alpha, 255. A failed ASSERT
// here leaves only this helper; the calling test carries on.
void expectOpaqueBlack(const PixelBufferRef& frame, int width, int height) {
    ASSERT_TRUE(frame);
    EXPECT_EQ(width, frame->width());
    EXPECT_EQ(height, frame->height());
    frame->waitUntilReady();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i == 3 ? 255 : 0, frame->row(height / 2)[width / 2 * 4 + i]);
}

// An empty plan has two effects at once: the slot that monitors read becomes null, while sinks go
// on getting one real frame per tick, so outputs never run dry.
TEST_F(CompositorEngineTest, EmptyOutputCanvasesClearTheirMonitorsButFeedOpaqueBlack) {
    std::vector<PixelBufferRef> program, vcam, vertical;
    bool empty = false;
    engine->setProgramPlanProvider([&](double) { return empty ? RenderPlan{} : onePlan(); });
    engine->setVerticalPlanProvider([&](double) { return empty ? RenderPlan{} : onePlan(); });
    engine->setOnProgramFrame([&](const PixelBufferRef& f, double) { program.push_back(f); });
    engine->setOnVerticalFrame([&](const PixelBufferRef& f, double) { vertical.push_back(f); });
    engine->setVcamSink([&](const PixelBufferRef& f, double) { vcam.push_back(f); });
    engine->setVerticalOutputIsLive([] { return true; });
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
    // Index 0 is the white frame from before the plans became empty. The black frames keep each
    // output's own size: the program follows the 2560×1440 canvas, the virtual camera stays at
    // 1920×1080 and the vertical canvas is untouched by setCanvasSize().
    for (int i = 1; i < 4; ++i) {
        expectOpaqueBlack(program[i], 2560, 1440);
        expectOpaqueBlack(vcam[i], 1920, 1080);
        expectOpaqueBlack(vertical[i], 1080, 1920);
    }
}

// Both stills measure 64×36, so a cache that told pictures apart by size alone would upload them
// again and again. Ten ticks must cost two uploads in all, and a newly published picture for one
// source exactly one more.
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
    // The cache belongs to the shared GPU context and carries counts from earlier tests, so only
    // the difference from this reading means anything.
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
    // Scaling needs a buffer of its own; at 1920×1080 the camera gets the program's very buffer
    // instead.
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
    showFullSizeMonitors();
    engine->start();
    tick(1);
    auto before = engine->programPixelBuffer();
    ASSERT_TRUE(before);
    // This is the size already in force, so the call must leave the published frames alone. Only a
    // real change, as in the next call, empties the slots.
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
    // A different source makes this plan unlike the program's, so the preview draws frames of its
    // own. With an equal plan it would share the program's, and its own retained frames would not
    // be tested.
    engine->setPreviewPlanProvider([] { return RenderPlan{{layerOf("other")}}; });
    engine->setOnProgramFrame([&](const PixelBufferRef& f, double) { kept.push_back(f); });
    showFullSizeMonitors();
    engine->start();
    std::vector<PixelBufferRef> previews;
    for (int i = 0; i < 40; ++i) {
        tick(1);
        SCOPED_TRACE(i);
        ASSERT_TRUE(engine->programPixelBuffer());
        ASSERT_TRUE(engine->previewPixelBuffer());
        previews.push_back(engine->previewPixelBuffer());
    }
    // Fewer than 40 calls means that the sink was skipped on ticks with no free buffer. It is not
    // called with null in that case, and the program slot still holds the last frame that the sink
    // received.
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
        // The new frame goes in before the oldest leaves, so fifteen are held for a moment. That
        // is a little above the backlog, monitors and camera together: 8 + 2 + 2 + 1 = 13. A
        // smaller pool would skip ticks and leave the count under 60.
        if (kept.size() > 14) kept.pop_front();
    });
    engine->start();
    tick(60);
    EXPECT_EQ(frames, 60);
}

// Each thumbnail comes four times a second at 60 ticks a second, in its own slot of ticks, at
// the tile size (never above 480×270).
TEST_F(CompositorEngineTest, ThumbnailsComeFourTimesASecondSpreadOverTicksAndGoWithTheirScenes) {
    MixerScene wide, other, tall;
    for (MixerScene* scene : {&wide, &other, &tall}) scene->layers.push_back(LayerState("white"));
    // Scenes are keyed by their own id, which is also how thumbnail() finds them. The separate
    // vertical set is what makes the third scene's thumbnail portrait.
    engine->setAuxScenes({{wide.id, wide}, {other.id, other}});
    engine->setVerticalAuxScenes({{tall.id, tall}});
    countDraws();
    engine->start();
    int mostInOneTick = 0;
    for (int i = 0; i < 60; ++i) {
        const int before = drawsOf(EngineCanvas::thumbnail);
        tick(1);
        mostInOneTick = std::max(mostInOneTick, drawsOf(EngineCanvas::thumbnail) - before);
    }
    // Three scenes four times a second make 12 draws in 60 ticks. The check below that no tick
    // draws more than one shows that they are staggered.
    EXPECT_EQ(12, drawsOf(EngineCanvas::thumbnail));
    EXPECT_EQ(1, mostInOneTick);
    for (const MixerScene* scene : {&wide, &other, &tall})
        ASSERT_TRUE(engine->thumbnail(scene->id));
    EXPECT_EQ(480, engine->thumbnail(wide.id)->width());
    EXPECT_EQ(270, engine->thumbnail(wide.id)->height());
    EXPECT_EQ(270, engine->thumbnail(tall.id)->width());
    EXPECT_EQ(480, engine->thumbnail(tall.id)->height());

    // Two views show thumbnails: they are drawn for the larger tile, and for the one left once
    // the other is gone or hidden; at full size while none says.
    auto layouts = engine->watchCanvas(EngineCanvas::thumbnail);
    auto deck = engine->watchCanvas(EngineCanvas::thumbnail);
    // Runs one full thumbnail round, in which each of the three scenes is drawn once. No plan
    // providers are set in this test, so thumbnails are the only draws recorded. Landscape ones
    // have the long side as their width, the portrait one as its height.
    const auto drawnAt = [&](int drawnLong, int drawnShort) {
        draws.clear();
        tick(CompositorEngine::kThumbnailEvery);
        EXPECT_EQ(3u, draws.size());
        for (const Draw& d : draws) {
            EXPECT_EQ(d.width > d.height ? drawnLong : drawnShort, d.width);
            EXPECT_EQ(d.width > d.height ? drawnShort : drawnLong, d.height);
        }
    };
    struct Case {
        const char* name;
        int layoutsTile, deckTile, drawnLong, drawnShort;
    };
    // Tiles are square, so the long side of the thumbnail fills them and the short side is 9/16 of
    // it, rounded: 240 gives 135, and 264 gives 148.5, so 149. 2000 is capped at 480. Two zeros
    // mean that no view states a size, which gives full size rather than no drawing.
    for (const Case& c :
         {Case{"one small tile", 240, 0, 240, 135}, Case{"the larger of two", 120, 264, 264, 149},
          Case{"never above full size", 2000, 264, 480, 270}, Case{"none shown", 0, 0, 480, 270}}) {
        SCOPED_TRACE(c.name);
        layouts->setShownSize(c.layoutsTile, c.layoutsTile);
        deck->setShownSize(c.deckTile, c.deckTile);
        drawnAt(c.drawnLong, c.drawnShort);
    }
    layouts->setShownSize(120, 120);
    deck->setShownSize(264, 264);
    // Destroying the watch withdraws its 264 demand, leaving the 120 tile: 120 × 9/16 is 67.5,
    // rounded to 68.
    deck.reset();
    {
        SCOPED_TRACE("the other view gone");
        drawnAt(120, 68);
    }

    // Replacing the horizontal set drops the thumbnails of scenes no longer in it at once, without
    // a tick, and leaves the vertical set alone.
    engine->setAuxScenes({});
    EXPECT_FALSE(engine->thumbnail(wide.id));
    EXPECT_TRUE(engine->thumbnail(tall.id));
}

// A canvas only monitors take is drawn at the largest monitor's size (aspect kept, never above
// the canvas), and not at all while no monitor of it is seen; the program always at canvas size,
// and the vertical program at canvas size while its output is live.
TEST_F(CompositorEngineTest, CanvasesAreDrawnAtTheSizeTheirConsumersTake) {
    // The monitors get a plan unlike the outputs' so that they are really drawn; with equal plans
    // they could take the output's frame and no draw of their own would be recorded.
    RenderPlan half{{layerOf("white")}};
    half.layers[0].size = {0.5, 0.5};
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setPreviewPlanProvider([&] { return half; });
    engine->setVerticalPlanProvider([](double) { return onePlan(); });
    engine->setVerticalPreviewPlanProvider([&] { return half; });
    engine->setStudioPlanProvider([&](double) { return half; });
    bool verticalLive = false;
    engine->setVerticalOutputIsLive([&] { return verticalLive; });
    countDraws();
    engine->start();

    tick(1);  // no monitor: only the program
    EXPECT_EQ((std::vector<Draw>{{EngineCanvas::program, 1920, 1080}}), draws);

    auto& small = showMonitor(EngineCanvas::preview, 400, 225);
    // The canvas is fitted inside the monitor with its shape kept: 700 wide gives 700 × 9/16 =
    // 393.75, so 394 high. For the vertical monitor below, the height is the limit: 480 × 9/16 =
    // 270, less than the 300 offered.
    auto& larger = showMonitor(EngineCanvas::preview, 700, 700);  // letterboxed: 700×394
    showMonitor(EngineCanvas::vertical, 300, 480);                // 270×480
    showMonitor(EngineCanvas::verticalPreview, 0, 0);             // hidden
    showMonitor(EngineCanvas::studio, 3840, 2160);                // never above the canvas
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<Draw> expected;
    };
    // The cases build on one another and must stay in this order. The last one destroys the
    // watches, after which `small` and `larger` refer to nothing.
    const Case cases[] = {
        {"monitors shown",
         [] {},
         {{EngineCanvas::program, 1920, 1080},
          {EngineCanvas::preview, 700, 394},
          {EngineCanvas::vertical, 270, 480},
          {EngineCanvas::studio, 1920, 1080}}},
        {"larger preview monitor hidden",
         [&] { larger.setShownSize(0, 0); },
         {{EngineCanvas::program, 1920, 1080},
          {EngineCanvas::preview, 400, 225},
          {EngineCanvas::vertical, 270, 480},
          {EngineCanvas::studio, 1920, 1080}}},
        {"every preview monitor hidden, vertical output live",
         [&] {
             small.setShownSize(0, 0);
             verticalLive = true;
         },
         {{EngineCanvas::program, 1920, 1080},
          {EngineCanvas::vertical, 1080, 1920},
          {EngineCanvas::studio, 1920, 1080}}},
        {"monitors gone",
         [&] {
             watches.clear();
             verticalLive = false;
         },
         {{EngineCanvas::program, 1920, 1080}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        draws.clear();
        tick(1);
        EXPECT_EQ(c.expected, draws);
    }
}

// Once a still has stayed the same a while, a monitor showing it small samples halved copies of
// it and looks as it did; the program, drawn at full size, keeps its very pixels.
TEST_F(CompositorEngineTest, AStillShownSmallOnAMonitorIsDrawnFromCopiesThatLookTheSame) {
    engine->addSource(std::make_shared<StaticSource>("card", "Card", test::testCard(1920, 1080)));
    RenderPlan plan{{layerOf("card"), layerOf("card")}};
    plan.layers[1].size = {0.3, 0.3};
    plan.layers[1].center = {0.7, 0.6};
    RenderPlan previewPlan = plan;
    // Moving the small card keeps this plan different from the program's, so the preview is drawn
    // by itself at 400×225 instead of showing the program's full-size frame.
    previewPlan.layers[1].center = {0.3, 0.4};
    engine->setProgramPlanProvider([&](double) { return plan; });
    engine->setPreviewPlanProvider([&] { return previewPlan; });
    showMonitor(EngineCanvas::preview, 400, 225);
    engine->start();
    tick(1);
    const QImage program = test::canvasImage(*engine->programPixelBuffer());
    const QImage preview = test::canvasImage(*engine->previewPixelBuffer());
    // The pictures taken after the first tick are the reference, drawn before the still has been
    // steady long enough. These ticks carry it past that threshold.
    tick(ReducedPictureCache::kSteadyTicks + 1);
    EXPECT_EQ(program, test::canvasImage(*engine->programPixelBuffer()));
    const auto difference =
        test::differenceOf(preview, test::canvasImage(*engine->previewPixelBuffer()));
    EXPECT_LT(difference.mean, 1.0);
    // A difference of zero would mean the full-size still was still being sampled, and the small
    // mean above would prove nothing.
    EXPECT_GT(difference.largest, 0);  // drawn from the copies indeed
}

TEST_F(CompositorEngineTest, AFullSizeFrameIsDrawnOnceWhenAskedForAndAlsoPublished) {
    bool empty = false;
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setPreviewPlanProvider([&] {
        RenderPlan half{{layerOf("white")}};
        half.layers[0].size = {0.5, 0.5};
        return empty ? RenderPlan{} : half;
    });
    showMonitor(EngineCanvas::preview, 400, 225);
    countDraws();
    engine->start();
    tick(1);
    EXPECT_FALSE(engine->hasLayers(EngineCanvas::studio));
    EXPECT_TRUE(engine->hasLayers(EngineCanvas::preview));
    std::vector<PixelBufferRef> delivered;
    auto keep = [&](const PixelBufferRef& frame, double) { delivered.push_back(frame); };
    // Requests are only noted here and answered during the next tick, in the order they were made,
    // which is why delivered[0] is the preview and delivered[1] the studio.
    engine->requestFullSizeFrame(EngineCanvas::preview, keep);
    engine->requestFullSizeFrame(EngineCanvas::studio, keep);  // no studio: nothing to give
    draws.clear();
    tick(1);
    // The full-size drawing takes the place of the 400×225 one for that tick. The monitor gets the
    // same buffer, so the request costs no second draw.
    EXPECT_EQ((std::vector<Draw>{{EngineCanvas::program, 1920, 1080},
                                 {EngineCanvas::preview, 1920, 1080}}),
              draws);
    ASSERT_EQ(2u, delivered.size());
    ASSERT_TRUE(delivered[0]);
    EXPECT_EQ(1920, delivered[0]->width());
    EXPECT_EQ(delivered[0], engine->previewPixelBuffer());
    // A canvas with nothing to draw still gets its callback, with a null frame, so whoever asked
    // is not left waiting.
    EXPECT_FALSE(delivered[1]);
    draws.clear();
    tick(1);
    // A request lasts for one tick: the preview returns to its monitor's size and no further frame
    // is delivered.
    EXPECT_EQ(400, engine->previewPixelBuffer()->width());
    EXPECT_EQ(2u, delivered.size());

    empty = true;
    engine->requestFullSizeFrame(EngineCanvas::preview, keep);
    tick(1);
    ASSERT_EQ(3u, delivered.size());
    EXPECT_FALSE(delivered[2]);
    EXPECT_FALSE(engine->hasLayers(EngineCanvas::preview));
}

// A stand-in compositor whose draws take longer than the frame interval together: the program is
// drawn on every tick, the thumbnails go first and the monitor-only canvases are thinned to 15 a
// second; once the draws are quick again, everything comes back.
TEST_F(CompositorEngineTest, AnOverrunningTickShedsThumbnailsAndMonitorCanvasesBeforeTheProgram) {
    MixerScene scene;
    scene.layers.push_back(LayerState("white"));
    engine->setAuxScenes({{scene.id, scene}});
    RenderPlan half{{layerOf("white")}};
    half.layers[0].size = {0.5, 0.5};
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setPreviewPlanProvider([&] { return half; });
    engine->setStudioPlanProvider([&](double) { return half; });
    int programFrames = 0;
    engine->setOnProgramFrame([&](const PixelBufferRef&, double) { ++programFrames; });
    showMonitor(EngineCanvas::preview, 400, 225);
    showMonitor(EngineCanvas::studio, 400, 225);
    double drawCost = 0.008;  // three canvases: 24 ms, over the 16.7 ms of a frame
    // Moving the host clock inside the probe makes each draw appear to take `drawCost`, so the
    // overload is the same on every machine. The sizes are recorded as zeros because this test
    // only counts.
    engine->setDrawProbe([&](EngineCanvas canvas, int, int) {
        draws.push_back({canvas, 0, 0});
        clock.advance(drawCost);
    });
    engine->start();
    tick(60);
    EXPECT_EQ(60, programFrames);
    EXPECT_EQ(60, drawsOf(EngineCanvas::program));
    // Thinned to every fourth tick, 60 ticks give 15 draws; the 3 extra allow for ticks before the
    // engine has noticed the overrun. The studio must be thinned in step with the preview, so
    // neither starves the other.
    EXPECT_LE(drawsOf(EngineCanvas::preview), 60 / 4 + 3);
    EXPECT_EQ(drawsOf(EngineCanvas::preview), drawsOf(EngineCanvas::studio));
    EXPECT_LE(drawsOf(EngineCanvas::thumbnail), 1);

    drawCost = 0.001;
    // Four draws now take about 4 ms, well inside a frame. The wait is several recovery periods
    // long, so that everything shed has time to return before the count starts afresh.
    tick(4 * FrameBudget::kCalmTicksToRecover);
    draws.clear();
    tick(CompositorEngine::kThumbnailEvery);
    EXPECT_EQ(CompositorEngine::kThumbnailEvery, drawsOf(EngineCanvas::preview));
    EXPECT_EQ(1, drawsOf(EngineCanvas::thumbnail));
}

// Three layers and a preview plan lead to one segmenter: chroma keying and plain layers need none,
// and the program and the preview both name the same camera source, which does not get a second
// one.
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
    // Ready as soon as segment() has run once; the ten seconds only limit how long a failure
    // takes.
    EXPECT_EQ(std::future_status::ready, segmented[0].wait_for(std::chrono::seconds(10)));
}

TEST_F(CompositorEngineTest, PresenterHookAppliesToPreviewsOnlyWhileLive) {
    int applied = 0, ticked = 0;
    bool live = false;
    engine->setProgramPlanProvider([](double) { return onePlan(); });
    engine->setPreviewPlanProvider([] { return onePlan(); });
    // Each preview has its own live check, and both read the one flag here, so they switch
    // together.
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
    // With both previews live a tick applies the hook to four plans, so the total is 2 + 4 = 6. No
    // monitor is shown in this test, so the hook does not depend on a canvas being watched.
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

// A source's frame and size can be read as soon as it is added, before the engine is started or
// ticked. An unknown id gives an empty result, and removing a source takes its frame out of reach
// immediately.
TEST_F(CompositorEngineTest, FrameLookupsGoThroughTheSourceTable) {
    ASSERT_TRUE(engine->latestFrame("white"));
    EXPECT_EQ((std::pair<double, double>{64, 36}), engine->sourceSize("white"));
    EXPECT_FALSE(engine->sourceSize("unknown"));
    engine->removeSource("white");
    EXPECT_FALSE(engine->latestFrame("white"));
}

}  // namespace
}  // namespace qm
