/*
 * Drags the slider of a fader tile for two simulated seconds and checks that the engine's level
 * follows each step while the preferences file is written only a few times. The order matters:
 * setup writes are flushed and their count dropped before the drag begins. Time passes only
 * through the manual queue.
 */
#include <gtest/gtest.h>

#include <QStyleOptionSlider>
#include <QTest>
#include <cmath>

#include "../mixer/FolderWrites.h"
#include "../mixer/MixerEngineHarness.h"
#include "ui/deck/AudioTiles.h"
#include "ui/mixer/ValueSlider.h"

namespace qm {
namespace {

class FaderTileSavesTest : public test::MixerEngineHarness {
  protected:
    // The harness is the base class, so its data folder exists before this watcher is built on it.
    test::FolderWrites writes_{dataDir_.path(), "preferences.json"};
};

// Two seconds of dragging a fader tile at 60 steps a second on the manual clock.
TEST_F(FaderTileSavesTest, ADragFollowsEveryStepAndWritesAtMostTenTimes) {
    ASSERT_TRUE(writes_.valid());
    addPushed("mic");
    TileLook look;
    look.title = look.realTitle = "Mic level";
    look.symbol = "slider.horizontal.3";
    FaderTile tile(engine(), "mic", look, true, false, false);
    tile.resize(280, 136);
    tile.show();
    QCoreApplication::processEvents();
    settings_->sync();
    // Lets saves left over from adding the channel come due, and take() then empties the count.
    queue_.advance(1.0);
    writes_.take();

    QSlider& slider = tile.slider();
    // The style works out where the handle is for the current value, so that the press lands on
    // the handle and not on the groove beside it.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = option.sliderValue = slider.value();
    const QPoint start =
        slider.style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
            .center();
    const int travel = slider.width() - 20;
    QTest::mousePress(&slider, Qt::LeftButton, {}, start);
    QPoint at = start;
    for (int step = 1; step <= 120; ++step) {
        // The sine swings up to 40 percent of the travel to either side. Step 31 is near the right
        // end, and step 120 is at sin(6), almost a full swing, so the value keeps changing in both
        // directions.
        at = start + QPoint(int(std::lround(travel * 0.4 * std::sin(step * 0.05))), 0);
        QTest::mouseMove(&slider, at);
        queue_.advance(1.0 / 60);
        EXPECT_FLOAT_EQ(engine().channels().back().level, tile.slider().positionValue());
    }
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at);
    const int writes = writes_.take();
    // 120 changes may cost at most 10 writes, and at least 2 shows that saving does not wait for a
    // single write at the end.
    EXPECT_LE(writes, 10);
    EXPECT_GE(writes, 2);
}

}  // namespace
}  // namespace qm
