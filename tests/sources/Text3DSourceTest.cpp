/*
 * A 3D text source is driven by hand through a manual clock, and its published frames are compared
 * by identity, checksum and number of inked pixels. A tick publishes a new buffer only when the
 * picture may have changed, so buffer identity tells rendering from idling, while checksums tell
 * whether two pictures are equal. Configs, poses and presets are written between ticks and take
 * effect at the next one. Later tests go through the source's timer and render queue, the
 * compositor, and finally the real clock with Qt's event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>

#include "LockedManualMainQueue.h"
#include "PixelProbe.h"
#include "platform/gpu/GpuContext.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "sources/Text3DSource.h"

namespace qm {
namespace {

constexpr double kTick = Text3DSource::kTickSeconds;

// Waits for the GPU to finish the buffer before reading it. Pixels are four bytes with alpha last,
// so any non-zero fourth byte counts as ink.
int inkedPixels(const PixelBuffer& buffer) {
    buffer.waitUntilReady();
    int count = 0;
    for (int y = 0; y < buffer.height(); ++y) {
        const std::uint8_t* row = buffer.row(y);
        for (int x = 0; x < buffer.width(); ++x) count += row[x * 4 + 3] != 0;
    }
    return count;
}

// Keeps the clock, the main queue and the GPU context in one place, so that sources made in the
// same test share their time.
class Text3DSourceTest : public ::testing::Test {
  protected:
    void SetUp() override { test::ensureGuiApplication(); }

    // Text that neither spins nor moves by itself, so a later frame must have another cause, such
    // as a pose, a config write or a preset set by the test.
    static Text3DConfig still() {
        Text3DConfig c;
        c.fontName = "Noto Sans";
        c.text = "QM";
        c.spinAxis = Text3DConfig::SpinAxis::none;
        return c;
    }
    std::shared_ptr<Text3DSource> make(Text3DConfig config) {
        return Text3DSource::make("text3d:test", "3D TEXT", std::move(config), clock_, mainQueue_,
                                  GpuContext::shared());
    }
    // Advances the clock, ticks, and says whether the tick published a new frame.
    bool tickAfter(Text3DSource& source, double seconds) {
        // The old buffer is held across the tick, so it cannot be recycled and come back at the
        // same address as a seemingly unchanged frame.
        clock_.advance(seconds);
        const PixelBufferRef before = source.latestPixelBuffer();
        source.tick();
        return source.latestPixelBuffer() != before;
    }
    int publishesOver(Text3DSource& source, double seconds) {
        int count = 0;
        // The small margin stops accumulated rounding from adding a tick: 10 × kTick gives exactly
        // ten rounds.
        for (double t = 0; t < seconds - 1e-9; t += kTick) count += tickAfter(source, kTick);
        return count;
    }

    // Declared before the queue, which refers to it: members are built in this order and destroyed
    // in reverse. The clock starts at 1000, so a source that took absolute time for elapsed time
    // would show up.
    ManualHostClock clock_{1000};
    test::LockedManualMainQueue mainQueue_{clock_};
};

TEST_F(Text3DSourceTest, DefaultSpinRendersEveryTickAndTurnsOnceInSixSeconds) {
    Text3DConfig config;
    config.fontName = "Noto Sans";
    auto source = make(config);
    EXPECT_EQ(publishesOver(*source, 10 * kTick), 10);
    // The ten ticks above moved the clock by only a sixth of a second, so setting it to one second
    // after construction still moves it forward.
    clock_.set(1001);
    source->tick();
    const auto atOne = source->latestFrame();
    ASSERT_TRUE(atOne);
    EXPECT_EQ(atOne->pixelBuffer->width(), 1280);
    EXPECT_EQ(atOne->pixelBuffer->height(), 720);
    EXPECT_DOUBLE_EQ(atOne->presentationTime, 1.0);
    // Taken now as the reference for two things: the picture one full turn later, and the check
    // that this buffer is not reused while atOne holds it.
    const std::uint64_t one = test::pixelChecksum(*atOne->pixelBuffer);
    EXPECT_GT(inkedPixels(*atOne->pixelBuffer), 5000);
    clock_.set(1004);
    source->tick();
    EXPECT_NE(test::pixelChecksum(*source->latestPixelBuffer()), one);
    // 1007 is six seconds after 1001, a whole turn, so the picture must match to the pixel. At
    // 1004 the text was half a turn away.
    clock_.set(1007);
    source->tick();
    EXPECT_EQ(test::pixelChecksum(*source->latestPixelBuffer()), one);
    // The frame published at t = 1 was never drawn over.
    EXPECT_EQ(test::pixelChecksum(*atOne->pixelBuffer), one);
}

TEST_F(Text3DSourceTest, StillTextRendersOnceAndIdles) {
    Text3DConfig config = still();
    config.spinAxis = Text3DConfig::SpinAxis::y;
    config.spinSeconds = 0.1;  // not above 0.1: no spin
    auto source = make(config);
    // The first tick has to publish even though no time has passed, since nothing has been drawn
    // yet.
    EXPECT_TRUE(tickAfter(*source, 0));
    EXPECT_EQ(publishesOver(*source, 20 * kTick), 0);
    config.text = "";  // empty text: a transparent frame, once
    // A config write wakes an idle source for one frame. That frame must be published although it
    // is empty, or the old text would stay visible.
    source->setConfig(config);
    EXPECT_TRUE(tickAfter(*source, kTick));
    EXPECT_EQ(inkedPixels(*source->latestPixelBuffer()), 0);
    EXPECT_EQ(publishesOver(*source, 5 * kTick), 0);
}

TEST_F(Text3DSourceTest, OneShotFlyThroughEndsHiddenThenIdlesUntilReplayed) {
    Text3DConfig config = still();
    config.preset = Text3DConfig::Preset::flyThrough;
    config.loops = false;
    auto source = make(config);
    // Ticks at 0, 1/60, … up to just before 2.5 s all animate.
    EXPECT_TRUE(tickAfter(*source, 0));
    // The run lasts 2.5 s, which is 150 ticks. The start was drawn above, so 149 more end at 149 /
    // 60 ≈ 2.483 s, just before the end.
    EXPECT_EQ(publishesOver(*source, 2.5 - kTick), 149);
    EXPECT_GT(inkedPixels(*source->latestPixelBuffer()), 0);
    // The extra microsecond makes sure that rounding in the summed ticks cannot leave the clock
    // short of 2.5 s.
    EXPECT_TRUE(tickAfter(*source, kTick + 1e-6));
    EXPECT_EQ(inkedPixels(*source->latestPixelBuffer()), 0) << "the end frame is hidden";
    EXPECT_EQ(publishesOver(*source, 10 * kTick), 0);

    // Replay starts the run again from the current time, without a config write. A quarter of a
    // second later, after 15 ticks, the text is large enough to see.
    source->replay();
    EXPECT_TRUE(tickAfter(*source, 0));
    EXPECT_EQ(inkedPixels(*source->latestPixelBuffer()), 0) << "the pop-in starts from nothing";
    EXPECT_EQ(publishesOver(*source, 0.25), 15);
    EXPECT_GT(inkedPixels(*source->latestPixelBuffer()), 5000);
}

TEST_F(Text3DSourceTest, LoopingPopSpinIsNeverHidden) {
    Text3DConfig config = still();
    config.preset = Text3DConfig::Preset::popSpin;
    config.animSeconds = 1.0;
    auto source = make(config);
    // The first tick falls at 1000, so each value in the list below is the time since then. With
    // runs of one second they fall shortly before and after the wraps.
    source->tick();
    // Around the end of each run, where a one-shot run would hide the text.
    for (double at : {0.95, 0.99, 1.01, 1.2, 1.97, 2.03}) {
        SCOPED_TRACE(at);
        clock_.set(1000 + at);
        source->tick();
        EXPECT_GT(inkedPixels(*source->latestPixelBuffer()), 0);
    }
}

TEST_F(Text3DSourceTest, ConfigWriteRestartsThePreset) {
    Text3DConfig config = still();
    config.preset = Text3DConfig::Preset::flyThrough;
    config.loops = false;
    auto source = make(config);
    source->tick();
    clock_.advance(2.0);
    source->tick();
    // Just the colour changes, yet the write restarts the motion.
    config.color = {0.2f, 0.9f, 0.4f, 1};
    source->setConfig(config);
    source->tick();       // restarts at the pop-in
    // The new run is 0.6 s old here, 24 % of its 2.5 s, so the text shows.
    clock_.advance(0.6);  // 2.6 s after the first run began: it would have ended hidden
    source->tick();
    EXPECT_GT(inkedPixels(*source->latestPixelBuffer()), 5000);
}

TEST_F(Text3DSourceTest, PosesHoldLapseAndYieldToPresets) {
    auto source = make(still());
    source->tick();
    // The resting picture is the reference for both ways of ending a pose, release and lapse.
    const std::uint64_t rest = test::pixelChecksum(*source->latestPixelBuffer());

    // With the last argument true the pose holds until it is released, which the tick a full
    // minute later confirms.
    source->setPose(60, 10, true);
    EXPECT_TRUE(tickAfter(*source, kTick));
    const std::uint64_t posed = test::pixelChecksum(*source->latestPixelBuffer());
    EXPECT_NE(posed, rest);
    EXPECT_TRUE(tickAfter(*source, 60)) << "an active pose renders every tick";
    EXPECT_EQ(test::pixelChecksum(*source->latestPixelBuffer()), posed) << "a held pose stays";
    source->releasePose();
    // No time needs to pass: the next tick draws the rest position, and the one after that
    // publishes nothing.
    EXPECT_TRUE(tickAfter(*source, 0));
    EXPECT_EQ(test::pixelChecksum(*source->latestPixelBuffer()), rest) << "released at once";
    EXPECT_FALSE(tickAfter(*source, kTick));

    // With the last argument false the pose lapses by itself. At 0.29 s it still shows; at 0.29 +
    // 0.02 = 0.31 s the limit of 0.3 s has passed, so one frame returns to rest and the source
    // idles.
    source->setPose(60, 10, false);
    EXPECT_TRUE(tickAfter(*source, 0));
    EXPECT_TRUE(tickAfter(*source, 0.29));
    EXPECT_EQ(test::pixelChecksum(*source->latestPixelBuffer()), posed);
    EXPECT_TRUE(tickAfter(*source, 0.02));
    EXPECT_EQ(test::pixelChecksum(*source->latestPixelBuffer()), rest)
        << "lapsed 0.3 s after the update";
    EXPECT_FALSE(tickAfter(*source, kTick));

    // A preset wins over a pose: the frame is the preset's, rendered while the pose lasts.
    Text3DConfig preset = still();
    preset.preset = Text3DConfig::Preset::popSpin;
    // Both sources are built and ticked at the same clock times, so their presets run in step and
    // a difference between the pictures could come only from the pose.
    auto withPose = make(preset);
    auto without = make(preset);
    withPose->setPose(80, 0, true);
    clock_.advance(0.7);
    withPose->tick();
    without->tick();
    clock_.advance(0.5);
    withPose->tick();
    without->tick();
    EXPECT_EQ(test::pixelChecksum(*withPose->latestPixelBuffer()),
              test::pixelChecksum(*without->latestPixelBuffer()));
}

TEST_F(Text3DSourceTest, ParkedSourcePublishesNothingAndUnparkRendersOnce) {
    auto source = make(still());
    ASSERT_TRUE(source->start());
    // The timer fires on the main queue but drawing happens on the source's own queue, so the
    // tests run the one and then wait for the other before reading a frame.
    mainQueue_.runDue();  // the timer's first tick comes at once
    source->waitForQueue();
    const PixelBufferRef first = source->latestPixelBuffer();
    ASSERT_TRUE(first);
    mainQueue_.advance(10 * kTick);
    source->waitForQueue();
    EXPECT_EQ(source->latestPixelBuffer(), first) << "still text idles";

    source->park();
    // Parking is not stopping: the source still counts as running, but its timer is gone from the
    // main queue.
    EXPECT_TRUE(source->isParked());
    EXPECT_TRUE(source->isRunning());
    EXPECT_EQ(mainQueue_.pendingCount(), 0u);
    source->unpark();
    // Unparking draws once even though the text has not changed, then idles again. A new buffer
    // with the same picture is what is expected here.
    mainQueue_.runDue();
    source->waitForQueue();
    const PixelBufferRef woken = source->latestPixelBuffer();
    EXPECT_NE(woken, first);
    mainQueue_.advance(10 * kTick);
    source->waitForQueue();
    EXPECT_EQ(source->latestPixelBuffer(), woken);

    // Stop also removes the timer, but keeps the last frame available.
    source->stop();
    EXPECT_FALSE(source->isRunning());
    EXPECT_EQ(mainQueue_.pendingCount(), 0u);
    EXPECT_EQ(source->latestPixelBuffer(), woken) << "the frame stays after stop";
}

TEST_F(Text3DSourceTest, FrameTimesCountFromConstructionAcrossStopAndStart) {
    Text3DConfig config = still();
    config.spinAxis = Text3DConfig::SpinAxis::z;
    auto source = make(config);
    clock_.advance(5);
    // No queue is run in this test, so the frames come from these direct ticks, whether or not the
    // source is started.
    source->tick();
    EXPECT_DOUBLE_EQ(source->latestFrame()->presentationTime, 5.0);
    // Starting, stopping and starting again must not reset the time base: 5 + 1.25 = 6.25 s since
    // construction.
    ASSERT_TRUE(source->start());
    source->stop();
    ASSERT_TRUE(source->start());
    clock_.advance(1.25);
    source->tick();
    EXPECT_DOUBLE_EQ(source->latestFrame()->presentationTime, 6.25);
    source->stop();
}

TEST_F(Text3DSourceTest, MaterialsShadeTheGlyphsDifferently) {
    std::vector<std::uint64_t> sums;
    std::vector<PixelBufferRef> frames;
    for (auto style :
         {Text3DConfig::Style::shiny, Text3DConfig::Style::metal, Text3DConfig::Style::matte}) {
        Text3DConfig config = still();
        config.style = style;
        auto source = make(config);
        // The same tilted pose for all three keeps the outline identical and turns the faces to
        // the light in the same way, so the material is the one thing that varies.
        source->setPose(15, -10, true);
        source->tick();
        frames.push_back(source->latestPixelBuffer());
    }
    // The same pixels are covered; their shading differs.
    EXPECT_EQ(inkedPixels(*frames[0]), inkedPixels(*frames[1]));
    EXPECT_EQ(inkedPixels(*frames[0]), inkedPixels(*frames[2]));
    EXPECT_NE(test::pixelChecksum(*frames[0]), test::pixelChecksum(*frames[1]));
    EXPECT_NE(test::pixelChecksum(*frames[0]), test::pixelChecksum(*frames[2]));
    EXPECT_NE(test::pixelChecksum(*frames[1]), test::pixelChecksum(*frames[2]));
}

TEST_F(Text3DSourceTest, ExhaustedPoolSkipsTheTick) {
    Text3DConfig config = still();
    // The spin matters: still text would idle after its first frame and look the same as an empty
    // pool.
    config.spinAxis = Text3DConfig::SpinAxis::y;
    auto source = make(config);
    std::vector<PixelBufferRef> held;  // a stalled reader keeps every frame
    // Each round keeps one more buffer out of the pool until a tick finds none free and publishes
    // nothing. The bound of 40 ends the loop if that does not happen, and the assertion then
    // fails.
    for (int i = 0; i < 40 && tickAfter(*source, kTick); ++i)
        held.push_back(source->latestPixelBuffer());
    ASSERT_LT(held.size(), 40u);
    EXPECT_FALSE(tickAfter(*source, kTick));
    // Dropping the references returns the buffers, and the very next tick can render again without
    // a restart.
    held.clear();
    EXPECT_TRUE(tickAfter(*source, kTick));
}

// The frame drawn on the source's own thread and context is what the compositor samples on its
// thread, after the frame's fence.
TEST_F(Text3DSourceTest, CompositorSamplesTheRenderedFrame) {
    auto source = make(still());
    auto frameClock = std::make_unique<ManualFrameClock>();
    // The engine takes ownership of the clock in the next statement, so the raw pointer is kept
    // for ticking it and is valid as long as the engine lives.
    ManualFrameClock* ticks = frameClock.get();
    CompositorEngine engine(GpuContext::shared(), clock_, std::move(frameClock));
    engine.addSource(source);
    RenderLayer layer;
    layer.sourceID = source->id();
    // The layer is captured by value, so the provider does not depend on the local variable when
    // the engine calls it.
    engine.setProgramPlanProvider([layer](double) { return RenderPlan{{layer}}; });
    engine.start();
    // The source must publish before the compositor ticks, otherwise there is no frame to sample.
    source->tick();
    const int textPixels = inkedPixels(*source->latestPixelBuffer());
    ticks->tick(clock_.now());
    const PixelBufferRef program = engine.programPixelBuffer();
    ASSERT_TRUE(program);
    program->waitUntilReady();
    // The gold letters, scaled from 1280×720 to the 1920×1080 canvas.
    int gold = 0;
    for (int y = 0; y < program->height(); ++y) {
        for (int x = 0; x < program->width(); ++x) {
            const std::uint8_t* p = program->row(y) + x * 4;
            // Bytes are in B, G, R, A order. Gold is taken as red above 100 and more than 40 above
            // blue, which leaves out black and grey pixels.
            gold += p[2] > 100 && p[2] > p[0] + 40;
        }
    }
    // Scaling by 1920 / 1280 = 1.5 in both directions multiplies the area by 2.25. The allowance,
    // about a ninth of that, covers blended edges and shaded letters that miss the colour test.
    EXPECT_NEAR(gold, textPixels * 2.25, textPixels * 0.25);
}

// The timer on the real clock and the Qt main queue.
TEST(Text3DSourceRealClock, SpinsOnTheMainQueueAndStopsWhenParked) {
    test::ensureGuiApplication();
    SteadyHostClock clock;
    QtMainQueue mainQueue;
    Text3DConfig config;
    config.fontName = "Noto Sans";
    auto source = Text3DSource::make("text3d:real", "3D TEXT", config, clock, mainQueue,
                                     GpuContext::shared());
    ASSERT_TRUE(source->start());
    // A set of presentation times counts distinct frames: polling the same frame twice adds
    // nothing.
    std::set<double> times;
    QElapsedTimer timer;
    timer.start();
    // Ticks arrive through the Qt event loop, so it must be pumped here. Five frames end the wait
    // early and ten seconds end it in any case.
    while (times.size() < 5 && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (auto frame = source->latestFrame()) times.insert(frame->presentationTime);
    }
    EXPECT_GE(times.size(), 5u) << "the spin renders on its own";
    source->park();
    // A tick already under way may still publish after park(). Waiting for it first means the
    // buffer taken next is the final one.
    source->waitForQueue();
    const PixelBufferRef parked = source->latestPixelBuffer();
    timer.restart();
    while (timer.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    source->waitForQueue();
    EXPECT_EQ(source->latestPixelBuffer(), parked);
    source->stop();
}

}  // namespace
}  // namespace qm
