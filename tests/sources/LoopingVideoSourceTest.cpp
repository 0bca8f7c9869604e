#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <limits>

#include "IndexedClip.h"
#include "LockedManualMainQueue.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "sources/LoopingVideoSource.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
// A hair over the pump's interval: a timer's due time re-derived from a delay can land a rounding
// error after a plain sum of intervals.
constexpr double kTick = LoopingVideoSource::kPumpInterval + 1e-9;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Five seconds, so that the in point 4 s of the trim examples lies inside the file.
constexpr int kFrames = 150;

class LoopingVideoSourceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new test::TempDir;
        ASSERT_TRUE(test::writeIndexedClip(clipPath(), {.frames = kFrames}));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::filesystem::path clipPath() { return *folder_ / "indexed.mp4"; }

    std::unique_ptr<LoopingVideoSource> makeClip(const std::filesystem::path& path = clipPath()) {
        return std::make_unique<LoopingVideoSource>("clip:" + path.string(), "indexed", path,
                                                    clock_, queue_);
    }

    // Steps the pump until `clip` publishes a new frame; nullopt after `ticks` ticks without one.
    // Every frame must show the index of its own position.
    std::optional<Frame> nextFrame(LoopingVideoSource& clip, int ticks = 20) {
        const PixelBufferRef before = clip.latestPixelBuffer();
        // While the playhead stands or jumps back (opening, seeking, at the end) another tick
        // skips nothing, so the wait is short; while it moves the pump must publish this tick. A
        // busy machine can hold the playhead for a second: standing ticks get a larger budget.
        int standing = 0;
        for (int i = 0; i < ticks && standing < 10 * ticks;) {
            const double position = clip.player().currentTime();
            queue_.advance(kTick);
            const double now = clip.player().currentTime();
            const bool moving = now > position && !(now >= clip.player().duration());
            if (moving) {
                ++i;
            } else {
                ++standing;
            }
            const auto published = [&] { return clip.latestPixelBuffer() != before; };
            if (!test::waitUntil(published, moving ? 1000ms : 30ms)) continue;
            auto frame = clip.latestFrame();
            EXPECT_EQ(test::indexShownBy(*frame->pixelBuffer),
                      std::lround(frame->presentationTime * 30));
            EXPECT_TRUE(frame->pixelBuffer->opaque());  // H.264 has no alpha
            return frame;
        }
        return std::nullopt;
    }
    static int indexOf(const std::optional<Frame>& frame) {
        return frame ? test::indexShownBy(*frame->pixelBuffer) : -1;
    }
    // True when no frame is published over `ticks` pump ticks.
    bool staysStill(LoopingVideoSource& clip, int ticks = 5) {
        const PixelBufferRef before = clip.latestPixelBuffer();
        const double stamp = clip.lastFrameAt();
        for (int i = 0; i < ticks; ++i) {
            queue_.advance(kTick);
            std::this_thread::sleep_for(20ms);  // gives a wrong publish its chance
        }
        return clip.latestPixelBuffer() == before && clip.lastFrameAt() == stamp;
    }
    // Plays until a frame at or after `seconds` is published; returns it.
    std::optional<Frame> playTo(LoopingVideoSource& clip, double seconds) {
        for (int i = 0; i < kFrames * 2; ++i) {
            auto frame = nextFrame(clip);
            if (!frame || frame->presentationTime >= seconds - 1e-6) return frame;
        }
        return std::nullopt;
    }
    // Plays until the published position jumps back; returns the frames before and after.
    std::pair<std::optional<Frame>, std::optional<Frame>> playToLoop(LoopingVideoSource& clip) {
        std::optional<Frame> previous = clip.latestFrame();
        for (int i = 0; i < kFrames * 2; ++i) {
            auto frame = nextFrame(clip);
            if (!frame) break;
            if (previous && frame->presentationTime < previous->presentationTime) {
                return {previous, frame};
            }
            previous = frame;
        }
        return {previous, std::nullopt};
    }

    static inline test::TempDir* folder_ = nullptr;
    ManualHostClock clock_;
    test::LockedManualMainQueue queue_{clock_};
};

TEST_F(LoopingVideoSourceTest, WithoutTrimLoopsFromTheLastFrameToFrameZero) {
    auto clip = makeClip();
    ASSERT_TRUE(clip->start());
    EXPECT_EQ(indexOf(nextFrame(*clip)), 0);
    const auto [last, first] = playToLoop(*clip);
    ASSERT_TRUE(first);
    EXPECT_GE(indexOf(last), kFrames - 3);
    EXPECT_EQ(indexOf(first), 0);
    EXPECT_EQ(clip->player().rate(), 1.0);
    // and on into the second pass
    EXPECT_EQ(indexOf(nextFrame(*clip)), 1);
}

TEST_F(LoopingVideoSourceTest, TrimEndBeyondTheFileLoopsFromTheItemEndToTheInPoint) {
    auto clip = makeClip();
    clip->setTrim(3, 20);
    ASSERT_TRUE(clip->start());
    EXPECT_EQ(indexOf(nextFrame(*clip)), 90);
    const auto [last, first] = playToLoop(*clip);
    ASSERT_TRUE(first);
    EXPECT_GE(indexOf(last), kFrames - 3);
    EXPECT_EQ(indexOf(first), 90);
}

TEST_F(LoopingVideoSourceTest, TrimSetBeforeStartSeeksToTheInPointAndLoopsAtTheOutPoint) {
    auto clip = makeClip();
    clip->setTrim(1, 2);
    ASSERT_TRUE(clip->start());
    EXPECT_EQ(indexOf(nextFrame(*clip)), 30);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const auto [last, first] = playToLoop(*clip);
        ASSERT_TRUE(first);
        EXPECT_GE(indexOf(last), 59);
        EXPECT_LE(indexOf(last), 63);
        EXPECT_EQ(indexOf(first), 30);
    }
}

TEST_F(LoopingVideoSourceTest, TrimEndReachedWhilePausedReturnsToTheInPointAndStaysPaused) {
    auto clip = makeClip();
    clip->setTrim(1, 1.5);
    ASSERT_TRUE(clip->start());
    ASSERT_TRUE(playTo(*clip, 1.45));
    // The clock crosses the out point without running the queue: the decode thread posts the
    // boundary, and the player is paused before it runs.
    clock_.advance(2 * kTick);
    clip->player().itemTime(clock_.now());
    ASSERT_TRUE(queue_.waitForPending(2));
    clip->player().pause();
    queue_.runDue();
    EXPECT_EQ(indexOf(nextFrame(*clip)), 30);
    EXPECT_EQ(clip->player().rate(), 0.0);
    EXPECT_TRUE(staysStill(*clip));
    EXPECT_DOUBLE_EQ(clip->player().currentTime(), 1.0);
}

TEST_F(LoopingVideoSourceTest, TrimIsNormalisedAndReportedSynchronously) {
    struct Case {
        double start;
        std::optional<double> end;
        double trimStart;
        std::optional<double> trimEnd;
    };
    const Case cases[] = {
        {-1, std::nullopt, 0, std::nullopt},
        {5, 3, 5, 5.1},
        {2, 2.05, 2, 2.1},
        {1, 2.5, 1, 2.5},
        {kNaN, 4, 0, 4},
        // An out point that is not a finite number is no out point.
        {1, kNaN, 1, std::nullopt},
        {1, kInf, 1, std::nullopt},
        {kInf, std::nullopt, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end.value_or(-99));
        auto clip = makeClip();
        std::vector<std::pair<double, std::optional<double>>> told;
        clip->setOnTrimChanged(
            [&](double start, std::optional<double> end) { told.emplace_back(start, end); });
        clip->setTrim(c.start, c.end);
        EXPECT_DOUBLE_EQ(clip->trimStart(), c.trimStart);
        EXPECT_EQ(clip->trimEnd().has_value(), c.trimEnd.has_value());
        if (c.trimEnd && clip->trimEnd()) {
            EXPECT_NEAR(*clip->trimEnd(), *c.trimEnd, 1e-9);
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_DOUBLE_EQ(told[0].first, clip->trimStart());
        EXPECT_EQ(told[0].second, clip->trimEnd());
    }
}

TEST_F(LoopingVideoSourceTest, ARestoredTrimAppliedBeforeTheHandlerWritesNothing) {
    auto clip = makeClip();
    int told = 0;
    clip->setTrim(2, 3);
    clip->setOnTrimChanged([&](double, std::optional<double>) { ++told; });
    ASSERT_TRUE(clip->start());
    EXPECT_EQ(indexOf(nextFrame(*clip)), 60);
    EXPECT_EQ(told, 0);
}

TEST_F(LoopingVideoSourceTest, CommittingARangeMovesOnlyAPlayheadOutsideIt) {
    auto clip = makeClip();
    ASSERT_TRUE(clip->start());
    ASSERT_TRUE(playTo(*clip, 1.0));
    clip->setTrim(4, std::nullopt);
    EXPECT_EQ(indexOf(nextFrame(*clip)), 120);

    clip->setTrim(0, std::nullopt);
    clip->player().pause();
    const double inside = clip->player().currentTime();
    clip->setTrim(1, 4.5);
    EXPECT_DOUBLE_EQ(clip->player().currentTime(), inside);
    EXPECT_TRUE(staysStill(*clip));

    // beyond the out point, paused: an exact seek to the in point, still paused
    clip->setTrim(0.5, 1);
    EXPECT_EQ(indexOf(nextFrame(*clip)), 15);
    EXPECT_EQ(clip->player().rate(), 0.0);
}

TEST_F(LoopingVideoSourceTest, RepeatedStartStopAndUnparkOnAStoppedClipDoNothing) {
    auto clip = makeClip();
    clip->stop();
    clip->unpark();
    EXPECT_FALSE(clip->isRunning());
    EXPECT_TRUE(staysStill(*clip));
    EXPECT_FALSE(clip->latestFrame());

    ASSERT_TRUE(clip->start());
    ASSERT_TRUE(playTo(*clip, 0.5));
    const double position = clip->player().currentTime();
    ASSERT_TRUE(clip->start());  // keeps the item and the position
    EXPECT_GE(clip->player().currentTime(), position);
    EXPECT_GT(indexOf(nextFrame(*clip)), 15);

    clip->stop();
    clip->stop();
    clip->unpark();
    EXPECT_FALSE(clip->isRunning());
    EXPECT_TRUE(clip->latestFrame());  // the last frame stays
    EXPECT_TRUE(staysStill(*clip));

    // a later start plays a new item from the in point
    ASSERT_TRUE(clip->start());
    EXPECT_EQ(indexOf(nextFrame(*clip)), 0);
}

TEST_F(LoopingVideoSourceTest, ParkPausesWithoutPublishingAndUnparkResumesWithoutSeeking) {
    auto clip = makeClip();
    ASSERT_TRUE(clip->start());
    const auto reached = playTo(*clip, 1.0);
    ASSERT_TRUE(reached);
    clip->park();
    EXPECT_TRUE(clip->isRunning());
    EXPECT_EQ(clip->player().rate(), 0.0);
    EXPECT_TRUE(staysStill(*clip));

    clip->wakeForTransition();  // a custom transition wakes a clip through unpark
    EXPECT_EQ(clip->player().rate(), 1.0);
    EXPECT_EQ(indexOf(nextFrame(*clip)), indexOf(reached) + 1);
    EXPECT_FALSE(clip->acceptsPose());

    clip->player().pause();  // paused from the trim bar: the slot stands still too
    nextFrame(*clip, 2);
    EXPECT_TRUE(staysStill(*clip));
}

TEST_F(LoopingVideoSourceTest, TwoClipsOnOneFilePlayIndependently) {
    auto first = makeClip();
    auto second = makeClip();
    first->setTrim(0, 1);
    second->setTrim(3, std::nullopt);
    ASSERT_TRUE(first->start());
    ASSERT_TRUE(second->start());
    for (int i = 0; i < 60; ++i) {
        queue_.advance(kTick);
        test::waitUntil([&] { return false; }, 5ms);
        if (auto frame = first->latestFrame()) {
            EXPECT_LE(test::indexShownBy(*frame->pixelBuffer), 33);
        }
        if (auto frame = second->latestFrame()) {
            EXPECT_GE(test::indexShownBy(*frame->pixelBuffer), 90);
        }
    }
    EXPECT_TRUE(first->latestFrame());
    EXPECT_TRUE(second->latestFrame());
}

TEST_F(LoopingVideoSourceTest, MpegStreamsLoopFromAnInPointBetweenKeyFrames) {
    const struct {
        const char* file;
        test::IndexedMovieFormat format;
    } cases[] = {
        {"plain.ts", {"mpegts", "libx264", 0}},
        {"b.mts", {"mpegts", "libx264", 2}},
        {"clip.mpg", {"mpeg", "mpeg2video", 2, "packetsize=512"}},
    };
    test::TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = folder / c.file;
        ASSERT_TRUE(
            test::writeIndexedMovie(path, c.format, {.frames = 60, .keyFrameInterval = 15}));
        auto clip = makeClip(path);
        clip->setTrim(0.7, 1.3);  // key frames at 0.5 and 1.0 s
        ASSERT_TRUE(clip->start());
        EXPECT_EQ(indexOf(nextFrame(*clip)), 21);
        const auto [last, first] = playToLoop(*clip);
        ASSERT_TRUE(first) << "no loop after frame " << indexOf(last);
        EXPECT_GE(indexOf(last), 37);
        EXPECT_EQ(indexOf(first), 21);
        EXPECT_TRUE(nextFrame(*clip));
        clip->stop();
    }
}

TEST_F(LoopingVideoSourceTest, AnUnreadableFileGivesARunningSourceWithoutFramesAndOneLogLine) {
    test::TempDir folder;
    test::writeFile(folder / "notes.mp4", "just some text, not a movie\n");
    for (const auto& path : {folder / "missing.mp4", folder / "notes.mp4"}) {
        SCOPED_TRACE(path.string());
        test::LogCapture log;
        auto clip = makeClip(path);
        ASSERT_TRUE(clip->start());
        EXPECT_TRUE(clip->isRunning());
        ASSERT_TRUE(test::waitUntil([&] { return !log.lines().empty(); }));
        EXPECT_TRUE(staysStill(*clip));
        EXPECT_FALSE(clip->latestFrame());
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path.string()), std::string::npos) << lines[0];
        EXPECT_FALSE(std::isfinite(clip->player().duration()));
        clip->setTrim(1, 2);
        clip->stop();
    }
}

// The pump and the loops on the real clock and the Qt main queue.
TEST(LoopingVideoSourceRealClockTest, PlaysAndLoopsOnTheQtMainQueue) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    test::TempDir folder;
    ASSERT_TRUE(test::writeIndexedClip(folder / "short.mp4", {.frames = 30}));
    SteadyHostClock clock;
    QtMainQueue queue;
    LoopingVideoSource clip("clip:short", "short", folder / "short.mp4", clock, queue);
    clip.setTrim(0.2, 0.6);
    ASSERT_TRUE(clip.start());
    std::vector<int> shown;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (auto frame = clip.latestFrame()) {
            const int index = test::indexShownBy(*frame->pixelBuffer);
            if (shown.empty() || shown.back() != index) shown.push_back(index);
        }
    });
    sampler.start(10);
    QTimer::singleShot(2500, &app, &QCoreApplication::quit);
    app.exec();
    clip.stop();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 6);
    int loops = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_GE(shown[i], 6);
        EXPECT_LE(shown[i], 20);
        if (shown[i] < shown[i - 1]) ++loops;
    }
    EXPECT_GE(loops, 3);
}

}  // namespace
}  // namespace qm
