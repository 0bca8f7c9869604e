/*
 * Tests the bar that trims a looping clip: its in and out points, scrubbing, playback button, save
 * button and layout. Each test plays a real indexed video through a LoopingVideoSource and shows a
 * bar on it, with the mouse aimed through the track's own geometry. The bar learns the clip's
 * length and playhead by polling, and the poll only runs when a test advances the manual clock.
 * Two lists record what comes out: committed trims reported by the clip, and clips handed to the
 * save callback. Geometry is valid only after showBar has laid the bar out.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <limits>

#include "IndexedClip.h"
#include "KitApplication.h"
#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "sources/LoopingVideoSource.h"
#include "ui/editing/ClipTrimBar.h"
#include "ui/editing/ClipTrimTrack.h"
#include "ui/kit/ElidedLabel.h"

namespace qm {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ClipTrimBarTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        test::kitApplication();
        // One clip file serves the whole suite, as writing it for each test would be wasted work;
        // the tests change only the source's trim, not the file.
        folder_ = new test::TempDir;
        ASSERT_TRUE(test::writeIndexedClip(*folder_ / "indexed.mp4", {.frames = 150}));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // Two tests call this again inside their loops to get a new, untrimmed clip. It does not empty
    // the recorded lists, so a test that counts commits clears them itself.
    void SetUp() override {
        clip_ = std::make_shared<LoopingVideoSource>("clip:indexed", "Indexed clip",
                                                     *folder_ / "indexed.mp4", clock_, queue_);
        clip_->setOnTrimChanged(
            [this](double start, std::optional<double> end) { commits_.emplace_back(start, end); });
    }

    // Starts the clip, waits until its length is known and parks the playhead at `at`.
    double startPausedAt(double at) {
        // The length is not finite until the player has loaded the item, so seeking has to wait
        // for it. Pausing first keeps the playhead where the seek puts it.
        EXPECT_TRUE(clip_->start());
        EXPECT_TRUE(test::waitUntil([&] { return std::isfinite(clip_->player().duration()); }));
        clip_->player().pause();
        clip_->player().seek(at);
        return clip_->player().duration();
    }

    std::unique_ptr<ClipTrimBar> showBar() {
        auto bar = std::make_unique<ClipTrimBar>(
            clip_, queue_, clock_, [this](LoopingVideoSource& clip) { saved_.push_back(&clip); });
        bar->resize(900, 38);
        bar->show();
        // Lays the bar out at once, because the tests read the track's width right away to work
        // out mouse positions.
        bar->layout()->activate();
        return bar;
    }

    // Advances by exactly one interval, which lets the bar's next poll fall due.
    void poll() { queue_.advance(ClipTrimBar::kPollInterval); }

    // A drag on the track from `fromX` through `toXs`, the last being where it is released.
    // `during` runs before the release.
    static void drag(ClipTrimBar& bar, double fromX, std::initializer_list<double> toXs,
                     const std::function<void()>& during = {}) {
        // Mouse events carry whole pixels, so positions are rounded here; a test that predicts the
        // resulting time must round the same way. With an empty list of moves the release happens
        // where the press was.
        QWidget& track = bar.track();
        const int y = ClipTrimTrack::kHeight / 2;
        QTest::mousePress(&track, Qt::LeftButton, {}, QPoint(int(std::lround(fromX)), y));
        for (double x : toXs) QTest::mouseMove(&track, QPoint(int(std::lround(x)), y));
        if (during) during();
        const double last = toXs.size() ? *(toXs.end() - 1) : fromX;
        QTest::mouseRelease(&track, Qt::LeftButton, {}, QPoint(int(std::lround(last)), y));
    }
    // Where the track draws `seconds`.
    static double xOf(const ClipTrimBar& bar, double seconds) {
        const auto g = bar.track().geometry();
        return g.width * seconds / g.length;
    }

    static inline test::TempDir* folder_ = nullptr;
    // The queue refers to the clock and the clip is given both, so the order of these members lets
    // the clip be released before them.
    ManualHostClock clock_;
    test::LockedManualMainQueue queue_{clock_};
    std::shared_ptr<LoopingVideoSource> clip_;
    std::vector<std::pair<double, std::optional<double>>> commits_;
    std::vector<LoopingVideoSource*> saved_;
};

TEST_F(ClipTrimBarTest, FormatsTimesAsMinutesAndTenths) {
    // Negative, infinite and not-a-number times, which a clip without a length can produce, read
    // as zero. Otherwise whole minutes are split off: 65.5 s is one minute and 5.5 s, and 600.24 s
    // shows a single decimal, 10:00.2.
    const std::pair<double, const char*> cases[] = {
        {-1, "0:00.0"}, {kInf, "0:00.0"}, {kNaN, "0:00.0"},    {0, "0:00.0"},
        {5, "0:05.0"},  {65.5, "1:05.5"}, {600.24, "10:00.2"},
    };
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(ClipTrimBar::formatTime(seconds).toStdString(), text);
    }
}

TEST_F(ClipTrimBarTest, ShowingSyncsFromTheClipAndTheFirstPollWithALengthFillsTheOutPoint) {
    // `outBeforeLength` is what the bar shows while the length is unknown. Only a clip without a
    // trim end then takes the length as its out point; a stored end of 3 s must not be
    // overwritten.
    struct Case {
        std::optional<double> trimEnd;
        double outBeforeLength;
        bool outTakesLength;
    };
    for (const Case& c : {Case{std::nullopt, 0, true}, Case{3.0, 3.0, false}}) {
        SCOPED_TRACE(c.trimEnd.value_or(-1));
        SetUp();
        clip_->setTrim(1, c.trimEnd);
        auto bar = showBar();  // before the clip has an item: no length yet
        EXPECT_EQ(bar->duration(), 0);
        EXPECT_EQ(bar->inPoint(), 1);
        EXPECT_EQ(bar->outPoint(), c.outBeforeLength);
        EXPECT_FALSE(bar->playing());  // nothing plays before the clip starts
        EXPECT_EQ(bar->timeLabel().text().toStdString(), "0:00.0 / 0:00.0");
        // With no length yet the track uses a tiny positive one, so positions computed by dividing
        // by it stay finite.
        EXPECT_EQ(bar->track().geometry().length, 0.001);

        const double length = startPausedAt(2);
        poll();
        EXPECT_DOUBLE_EQ(bar->duration(), length);
        EXPECT_DOUBLE_EQ(bar->outPoint(), c.outTakesLength ? length : 3.0);
        EXPECT_DOUBLE_EQ(bar->now(), 2);
        EXPECT_FALSE(bar->playing());
        EXPECT_EQ(bar->timeLabel().text(), "0:02.0 / " + ClipTrimBar::formatTime(length));
        clip_->stop();
    }
}

TEST_F(ClipTrimBarTest, SetInSetOutAndResetKeepTheRangeAndCommitIt) {
    // The playhead at 4 s lies outside the range from 1 to 2 s, so Set In has to be limited.
    clip_->setTrim(1, 2);
    const double length = startPausedAt(4);
    auto bar = showBar();
    // Drops anything recorded during the setup, so the counts below are those of the buttons.
    commits_.clear();

    QTest::mouseClick(&bar->setInButton(), Qt::LeftButton);  // the playhead is past the out point
    // In and out stay at least 0.1 s apart: the in point stops at 2 - 0.1 = 1.9 rather than
    // jumping to 4.
    EXPECT_DOUBLE_EQ(bar->inPoint(), 1.9);
    ASSERT_EQ(commits_.size(), 1u);
    EXPECT_DOUBLE_EQ(commits_[0].first, 1.9);
    EXPECT_NEAR(*commits_[0].second, 2.0, 1e-9);

    clip_->player().seek(0.5);
    // The bar uses the playhead from its last poll, so it must poll after the seek. Set Out at 0.5
    // s is then limited to 1.9 + 0.1 = 2.0.
    poll();
    QTest::mouseClick(&bar->setOutButton(), Qt::LeftButton);  // before the in point
    EXPECT_NEAR(bar->outPoint(), 2.0, 1e-9);
    ASSERT_EQ(commits_.size(), 2u);
    EXPECT_NEAR(*commits_[1].second, 2.0, 1e-9);

    QTest::mouseClick(&bar->resetButton(), Qt::LeftButton);
    ASSERT_EQ(commits_.size(), 3u);
    // The commit says there is no trim end, though the bar itself shows the out point at the
    // clip's full length.
    EXPECT_EQ(commits_[2], (std::pair<double, std::optional<double>>{0, std::nullopt}));
    EXPECT_EQ(bar->inPoint(), 0);
    EXPECT_DOUBLE_EQ(bar->outPoint(), length);
    EXPECT_DOUBLE_EQ(bar->track().geometry().outX, bar->track().width());
}

TEST_F(ClipTrimBarTest, ADragNearBothHandlesMovesTheInHandleAndOneFartherAwayScrubs) {
    // The drag starts midway between the handles, equally far from both. At 8 pixels they are
    // within reach and the in handle wins the tie; at 12 neither is, so the drag scrubs.
    struct Case {
        double distance;  // from each handle to where the drag starts
        ClipTrimBar::DragTarget target;
    };
    for (const Case& c :
         {Case{8, ClipTrimBar::DragTarget::inHandle}, Case{12, ClipTrimBar::DragTarget::scrub}}) {
        SCOPED_TRACE(c.distance);
        SetUp();
        const double length = startPausedAt(0);
        // The handles 2 × distance apart around 1 s.
        auto probe = showBar();
        const double secondsPerPixel = length / probe->track().width();
        probe.reset();
        clip_->setTrim(1, 1 + 2 * c.distance * secondsPerPixel);
        auto bar = showBar();
        const double start = xOf(*bar, 1) + c.distance;
        std::optional<ClipTrimBar::DragTarget> seen;
        // The target has to be read before the release, which resets it.
        drag(*bar, start, {start + 30}, [&] { seen = bar->dragging(); });
        EXPECT_EQ(seen, c.target);
        EXPECT_FALSE(bar->dragging());
        clip_->stop();
    }
}

TEST_F(ClipTrimBarTest, HandleDragsClampAtTheTrackEndsAndCommitOnlyOnRelease) {
    clip_->setTrim(1, 3);
    const double length = startPausedAt(2);
    auto bar = showBar();
    commits_.clear();

    // Grabs the in handle slightly off its position and ends 100 pixels left of the track, which
    // is held at 0. Until the release only the bar changes: the clip keeps its start of 1 s and
    // nothing is committed.
    drag(*bar, xOf(*bar, 1) + 2, {xOf(*bar, 0.5), -100}, [&] {
        EXPECT_EQ(bar->inPoint(), 0);
        EXPECT_TRUE(commits_.empty());
        EXPECT_EQ(clip_->trimStart(), 1);
    });
    ASSERT_EQ(commits_.size(), 1u);
    EXPECT_EQ(commits_[0].first, 0);
    EXPECT_NEAR(*commits_[0].second, 3, 1e-9);

    // past the end: the out point is the length, which counts as no out point
    drag(*bar, xOf(*bar, 3) - 2, {bar->track().width() + 100.0});
    EXPECT_DOUBLE_EQ(bar->outPoint(), length);
    ASSERT_EQ(commits_.size(), 2u);
    EXPECT_EQ(commits_[1].second, std::nullopt);
    EXPECT_FALSE(clip_->trimEnd());
    // From 0 to the full length is no range at all, so there is nothing to export.
    EXPECT_FALSE(bar->saveButton().isEnabled());
}

TEST_F(ClipTrimBarTest, AnOutPointWithinAFiftiethOfTheEndSetsNoTrimEnd) {
    const double length = startPausedAt(1);
    auto bar = showBar();
    poll();
    // one pixel short of the end is well within 0.05 s on a track this wide
    drag(*bar, bar->track().width() - 1.0, {bar->track().width() - 2.0});
    // The bar keeps showing the out point a little before the end, while the commit leaves the end
    // open and the clip counts as untrimmed.
    EXPECT_LT(bar->outPoint(), length);
    EXPECT_GE(bar->outPoint(), length - 0.05);
    ASSERT_EQ(commits_.size(), 1u);
    EXPECT_EQ(commits_[0].second, std::nullopt);
    EXPECT_FALSE(bar->hasRange());
}

TEST_F(ClipTrimBarTest, ScrubbingSeeksExactlyOnEveryMoveAndCommitsNothing) {
    const double length = startPausedAt(0.5);
    auto bar = showBar();
    commits_.clear();
    const double w = bar->track().width();
    drag(*bar, w / 2, {w * 0.6, w * 0.25}, [&] {
        // The seek is rounded to the nearest 1/600 s, while the bar shows the unrounded time under
        // the pointer. Both are computed from the whole pixel the mouse event carried, hence the
        // lround.
        const double expected = std::round(length * std::lround(w * 0.25) / w * 600) / 600;
        EXPECT_NEAR(clip_->player().currentTime(), expected, 1e-9);
        EXPECT_NEAR(bar->now(), length * std::lround(w * 0.25) / w, 1e-9);
        // the poll leaves the scrubbed playhead alone
        clip_->player().seek(4);
        poll();
        EXPECT_NEAR(bar->now(), length * std::lround(w * 0.25) / w, 1e-9);
    });
    EXPECT_TRUE(commits_.empty());
    EXPECT_EQ(clip_->trimStart(), 0);
    // With the button released, the next poll takes the playhead from the player again.
    poll();
    EXPECT_NEAR(bar->now(), clip_->player().currentTime(), 1e-9);
}

TEST_F(ClipTrimBarTest, SaveClipAndPlayPauseFollowTheState) {
    startPausedAt(1);
    // startPausedAt() leaves the clip paused, so it is set playing for the bar to pick up.
    clip_->player().play();
    auto bar = showBar();
    poll();
    QPushButton& save = bar->saveButton();
    EXPECT_FALSE(save.isEnabled());
    EXPECT_EQ(save.toolTip().toStdString(), "Set an in/out range first");
    EXPECT_EQ(bar->playButton().toolTip().toStdString(), "Pause (scrub precisely while paused)");

    QTest::mouseClick(&bar->playButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->playing());
    EXPECT_EQ(clip_->player().rate(), 0);
    EXPECT_EQ(bar->playButton().toolTip().toStdString(), "Play");

    // Moving the in point to the playhead near 1 s creates a range, and that alone enables saving
    // and changes its tooltip.
    QTest::mouseClick(&bar->setInButton(), Qt::LeftButton);
    EXPECT_TRUE(save.isEnabled());
    EXPECT_EQ(save.toolTip().toStdString(),
              "Export the trimmed range as a NEW clip in the media library");
    QTest::mouseClick(&save, Qt::LeftButton);
    ASSERT_EQ(saved_.size(), 1u);
    // The callback receives the very clip the bar was built on, not a copy.
    EXPECT_EQ(saved_[0], clip_.get());

    QTest::mouseClick(&bar->playButton(), Qt::LeftButton);
    EXPECT_TRUE(bar->playing());
    EXPECT_EQ(clip_->player().rate(), 1);
}

TEST_F(ClipTrimBarTest, TheTrackShowsTheRangeHandlesAndPlayheadWhereTheyAreComputed) {
    clip_->setTrim(1, 3);
    // Parks the playhead beyond the range, where it cannot cover the handles or the middle pixel
    // sampled below.
    startPausedAt(4);
    auto bar = showBar();
    const auto g = bar->track().geometry();
    const QImage image = bar->track().grab().toImage();
    const int y = ClipTrimTrack::kHeight / 2;
    const auto pixel = [&](double x) { return QColor(image.pixel(int(std::lround(x)), y)); };
    // Compares green with red by a margin instead of testing exact colours, so the check does not
    // depend on the theme's precise shades.
    const auto greenDominates = [](QColor c) { return c.green() > c.red() + 40; };

    // The samples are taken a few pixels inside each handle, which extends inwards from its end of
    // the range. The ones outside are 10 pixels away, clear of the handles.
    EXPECT_TRUE(greenDominates(pixel(g.inX + 3))) << "in handle";
    EXPECT_TRUE(greenDominates(pixel(g.outX - 4))) << "out handle";
    EXPECT_TRUE(greenDominates(pixel((g.inX + g.outX) / 2))) << "range";
    EXPECT_FALSE(greenDominates(pixel(g.inX - 10))) << "before the range";
    EXPECT_FALSE(greenDominates(pixel(g.outX + 10))) << "after the range";
    const QColor head = pixel(g.headX + 1);
    EXPECT_GT(head.lightness(), 240) << "playhead";
    // the range is fainter than its handles
    EXPECT_LT(pixel((g.inX + g.outX) / 2).green(), pixel(g.inX + 3).green());

    EXPECT_EQ(bar->track().helpTextAt({g.inX + 3, double(y)}).toStdString(), "Loop start — drag");
    EXPECT_EQ(bar->track().helpTextAt({g.outX - 3, double(y)}).toStdString(), "Loop end — drag");
    // Only the handles explain themselves; the stretch between them has no help text.
    EXPECT_TRUE(bar->track().helpTextAt({(g.inX + g.outX) / 2, double(y)}).isEmpty());
}

// Too narrow for one row with a usable track, the track and time go under the buttons; at every
// width each control shows whole, inside the bar and clear of the others.
TEST_F(ClipTrimBarTest, ANarrowBarPutsTheTrackUnderTheButtonsAndShowsEveryControlWhole) {
    startPausedAt(1);
    auto bar = showBar();
    EXPECT_LE(bar->minimumSizeHint().width(), 400);
    struct Case {
        int width;
        bool twoRows;
    };
    // Going from 1000 to 400 and back to 800 also checks that the bar returns to one row when it
    // widens again.
    for (const Case c : {Case{1000, false}, Case{400, true}, Case{800, false}}) {
        SCOPED_TRACE(c.width);
        // The rows follow the width; the height then follows the rows.
        bar->resize(c.width, bar->height());
        QCoreApplication::processEvents();
        bar->resize(c.width, bar->sizeHint().height());
        QCoreApplication::processEvents();
        bar->layout()->activate();
        EXPECT_EQ(bar->isTwoRows(), c.twoRows);
        ASSERT_GE(bar->height(), bar->layout()->minimumSize().height());
        const std::vector<const QWidget*> controls = {
            &bar->playButton(),   &bar->track(),       &bar->timeLabel(), &bar->setInButton(),
            &bar->setOutButton(), &bar->resetButton(), &bar->saveButton()};
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const QRect r = controls[i]->geometry();
            EXPECT_TRUE(bar->rect().contains(r)) << i;
            // The track is left out because it shrinks with the bar; its own lower limit is
            // checked after the loop.
            if (controls[i] != &bar->track()) {
                // An explicitly set minimum width counts before the size hint; zero means that
                // none was set.
                const int needed = controls[i]->minimumWidth() > 0
                                       ? controls[i]->minimumWidth()
                                       : controls[i]->minimumSizeHint().width();
                EXPECT_GE(r.width(), needed) << i;
            }
            // Starting at i + 1 compares each pair of controls once and no control with itself.
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(r.intersects(controls[j]->geometry())) << i << " " << j;
        }
        EXPECT_GE(bar->track().width(), ClipTrimBar::kMinimumTrackWidth);
        // In two rows the track starts at or below the bottom edge of the Save button; in one row
        // it begins higher up, beside it.
        const bool trackBelow = bar->track().y() >= bar->saveButton().geometry().bottom();
        EXPECT_EQ(trackBelow, c.twoRows);
    }
}

}  // namespace
}  // namespace qm
