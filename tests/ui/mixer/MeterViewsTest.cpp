/*
 * Draws the mixer's level meters from a store that the test fills by hand, and checks both the
 * pictures and the amount of repainting. Some tests compare a host full of meters with golden
 * images. The repaint tests show the widgets, change the store, call refresh() and let Qt paint
 * before they count paints or compare pixels. That order matters, since a refresh reaches the
 * screen when events are processed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <cmath>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "MixerTestViews.h"
#include "QtEvents.h"
#include "audio/AudioMeters.h"
#include "ui/mixer/ChannelMeterBar.h"
#include "ui/mixer/ChannelMeterColumn.h"
#include "ui/mixer/MeterScale.h"
#include "ui/mixer/OutputMeter.h"

namespace qm {
namespace {

using test::ViewHost;

// 0 dB is 1.0 and -20 dB is 0.1.
float fromDB(float dB) { return std::pow(10.0f, dB / 20.0f); }

class MeterViewsTest : public ::testing::Test {
  protected:
    // Qt needs its application object before the first widget is built.
    void SetUp() override { test::kitApplication(); }
    // The meters read this store when refreshed, so tests change it in place. As a fixture member
    // it outlives the widgets, which are local to the test bodies.
    AudioMeters meters_;
};

// Every meter drawing of one fixed reading: the channel bar and column, the plain bar and column
// of an output, and the same output muted.
TEST_F(MeterViewsTest, EachMeterMatchesItsGolden) {
    struct Case {
        std::string name;
        std::optional<float> level;  // none: the store lacks the channel
        std::optional<float> peak;
    };
    const Case cases[] = {
        {"meters_empty", std::nullopt, std::nullopt},
        {"meters_minus30", fromDB(-30), fromDB(-24)},
        {"meters_minus10", fromDB(-10), fromDB(-8)},
        {"meters_minus3_clip", fromDB(-3), 0.95f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the last case's readings; the empty case needs the channel to be absent, not at
        // zero.
        meters_ = {};
        if (c.level) {
            meters_.inputs["mic"] = *c.level;
            meters_.program = *c.level;
            meters_.monitors["monitor.headphones"] = *c.level;
        }
        if (c.peak) meters_.peaks["mic"] = *c.peak;
        ViewHost host;
        host.add(new ChannelMeterBar(meters_, "mic"), {200, 12});
        host.add(new ChannelMeterColumn(meters_, "mic"), {18, 170});
        host.add(new ProgramMeter(meters_, std::nullopt), {120, 8});
        host.add(new MonitorMeterColumn(meters_, std::string("monitor.headphones")), {18, 170});
        auto* muted = host.add(new ProgramMeterColumn(meters_, std::nullopt), {18, 170});
        // The muted column and bar get the same readings as the live ones, so the golden shows
        // that muting hides the signal.
        muted->setMuted(true);
        auto* mutedBar =
            host.add(new MonitorMeter(meters_, std::string("monitor.headphones")), {120, 8});
        mutedBar->setMuted(true);
        EXPECT_TRUE(test::matchesGolden(host.picture(), c.name));
    }
}

TEST_F(MeterViewsTest, ScaleTicksSitOnTheColumnsGridLines) {
    meters_.inputs["mic"] = fromDB(-20);
    ViewHost host(0);
    host.add(new MeterScale, {24, 170});
    // Given the same height as the scale, since ticks and grid lines can line up just when both
    // span the same range.
    host.add(new ChannelMeterColumn(meters_, "mic"), {18, 170});
    EXPECT_TRUE(test::matchesGolden(host.picture(), "meter_scale_beside_column"));
}

TEST_F(MeterViewsTest, MutedOutputsShowAnEmptyRedTrackWhateverTheSignal) {
    meters_.program = 1.0f;
    ProgramMeter meter(meters_, std::nullopt);
    meter.setMuted(true);
    EXPECT_EQ(meter.level(), 0.0f);
    // The store still holds 1.0, so the level returns without a new reading.
    meter.setMuted(false);
    EXPECT_EQ(meter.level(), 1.0f);
}

// A meter tick repaints only the meters whose drawing changes: a silent channel costs nothing.
TEST_F(MeterViewsTest, RepaintsOnlyWhenTheDrawingChanges) {
    ViewHost host;
    auto* silent = host.add(new ChannelMeterBar(meters_, "quiet"), {200, 12});
    auto* live = host.add(new ChannelMeterColumn(meters_, "mic"), {18, 170});
    auto* program = host.add(new ProgramMeterColumn(meters_, std::nullopt), {18, 170});
    host.widget().show();
    // Lets the first paints finish before the counters are attached, otherwise they would be
    // counted too.
    test::processEventsFor(0.05);
    test::PaintCounter silentPaints(*silent), livePaints(*live), programPaints(*program);

    for (int tick = 0; tick < 10; ++tick) {
        // Rises from -40 to -13 dB in steps of 3, so the drawing changes at each of the ten ticks.
        meters_.inputs["mic"] = fromDB(-40.0f + 3.0f * float(tick));
        meters_.inputs["quiet"] = 0.00001f * float(tick);  // below the meters' floor
        silent->refresh();
        live->refresh();
        program->refresh();
        // Qt merges pending updates of a widget, so events run once per tick to keep the ten
        // paints apart.
        QApplication::processEvents();
    }
    EXPECT_EQ(silentPaints.count, 0);
    EXPECT_EQ(programPaints.count, 0);
    EXPECT_EQ(livePaints.count, 10);
}

// A tick repaints only the part of a meter that moved; what is on screen after a run of ticks
// equals a meter drawn whole at the last reading.
TEST_F(MeterViewsTest, PartialRepaintsLeaveTheWholeDrawing) {
    // Moves within a colour both ways, changes colour, clips and drops to silence.
    const std::pair<float, float> readings[] = {{-3, 0.95f}, {-2, 0.95f}, {-30, 0.9f},
                                                {-40, 0.5f}, {-25, 0.5f}, {-8, 0.5f},
                                                {-50, 0.3f}, {-1, 0.99f}, {-70, 0.002f}};
    // Fills both hosts, so that the two pictures have the same layout and differ just in how they
    // were painted.
    const auto showAll = [this](ViewHost& host) {
        host.add(new ChannelMeterBar(meters_, "mic"), {200, 12});
        host.add(new ChannelMeterColumn(meters_, "mic"), {18, 170});
        host.add(new ProgramMeter(meters_, std::nullopt), {120, 8});
        host.add(new ProgramMeterColumn(meters_, std::nullopt), {18, 170});
    };
    ViewHost ticking;
    showAll(ticking);
    ticking.widget().show();
    test::processEventsFor(0.05);
    for (const auto& [dB, peak] : readings) {
        SCOPED_TRACE(dB);
        meters_.inputs["mic"] = fromDB(dB);
        meters_.peaks["mic"] = peak;
        meters_.program = fromDB(dB);
        for (auto* child : ticking.widget().findChildren<QWidget*>()) {
            if (auto* bar = qobject_cast<ChannelMeterBar*>(child)) bar->refresh();
            if (auto* column = qobject_cast<ChannelMeterColumn*>(child)) column->refresh();
            // dynamic_cast works on any polymorphic class, whereas qobject_cast relies on the
            // class's own Q_OBJECT macro.
            if (auto* meter = dynamic_cast<ProgramMeter*>(child)) meter->refresh();
            if (auto* meter = dynamic_cast<ProgramMeterColumn*>(child)) meter->refresh();
        }
        QApplication::processEvents();
        // The offscreen screen's grab reads what the window's backing store holds.
        QWidget& window = ticking.widget();
        // Grabbing the widget itself would render it afresh and hide stale pixels that a partial
        // repaint had left behind.
        const QImage onScreen = window.screen()
                                    ->grabWindow(window.winId())
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        ViewHost whole;
        showAll(whole);
        const QImage drawnWhole = whole.picture();
        // Stops the test on a mismatch, since the loops below read both images with the first
        // one's bounds.
        ASSERT_EQ(onScreen.size(), drawnWhole.size());
        int differing = 0;
        for (int y = 0; y < onScreen.height(); ++y)
            for (int x = 0; x < onScreen.width(); ++x)
                differing += onScreen.pixel(x, y) != drawnWhole.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
}  // namespace qm
