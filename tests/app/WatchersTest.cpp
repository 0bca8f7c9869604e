/*
 * Drives the periodic checks of Watchers by hand, without waiting for real time. The fixture owns
 * the clocks, the queue and the figures the watchers read; runFor moves time on and runs what has
 * come due. One test follows the statistics tick into StatusStats, the other the liveness check
 * that parks sources. Both set up the figures, start the timer they need, advance the clocks and
 * then look at the results.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AppTestDoubles.h"
#include "LockedManualMainQueue.h"
#include "app/StatusStats.h"
#include "app/Watchers.h"
#include "base/ReferenceDate.h"
#include "base/SequencePool.h"
#include "base/WallClock.h"

namespace qm {
namespace {

// Watchers alone, over sources and figures the test sets, on manual clocks.
class WatchersTest : public ::testing::Test {
  protected:
    // The figures are read through callbacks at each tick, so a test may change them after this
    // call. lastLiveAt has to be shared as well, since the liveness test fills it only after the
    // watchers are running. The fixture must outlive the returned object.
    std::unique_ptr<Watchers> make() {
        return std::make_unique<Watchers>(
            Watchers::Figures{
                stats, [this] { return fps; },
                [this](double now) { return recordingSince ? int(now - *recordingSince) : -1; },
                [this] { return liveSince; }, [this] { return liveCount; }},
            Watchers::Studio{sources, startingIDs, lastLiveAt, [this] { return liveIDs; },
                             [this](BaseSource& source) { parked.push_back(source.id()); },
                             [](const std::shared_ptr<ScreenCaptureSource>&) {},
                             [](const std::string& id) { return id; }, [](const std::string&) {}},
            Watchers::Ports{clock, wall, queue, pool, disk, nullptr, nullptr});
    }
    // Moves both clocks together in half-second steps and runs the queue after each, so a callback
    // sees the time it was due and not the end of the whole span. Spans are rounded up to the next
    // half second: 0.7 takes two steps and advances 1.0.
    void runFor(double seconds) {
        for (double left = seconds; left > 0; left -= 0.5) {
            clock.advance(0.5);
            wall.advance(0.5);
            queue.runDue();
        }
    }
    void addSource(const std::string& id) {
        sources.push_back(std::make_shared<test::PictureSource>(id, id));
    }

    // Declared before the queue, which is constructed with a reference to it; members are
    // initialised in order of declaration.
    ManualHostClock clock{1000};
    test::LockedManualMainQueue queue{clock};
    ManualWallClock wall{referenceDateNow()};
    SequencePool pool{1};
    std::shared_ptr<test::FakeDiskSpace> disk = std::make_shared<test::FakeDiskSpace>();
    StatusStats stats;
    double fps = 0;
    std::optional<double> recordingSince;
    std::optional<std::chrono::system_clock::time_point> liveSince;
    int liveCount = 0;
    std::vector<std::shared_ptr<BaseSource>> sources;
    std::set<std::string> startingIDs;
    std::map<std::string, double> lastLiveAt;
    std::set<std::string> liveIDs;
    std::vector<std::string> parked;
};

TEST_F(WatchersTest, TheStatisticsTickReadsEachFigureEverySecondAndTheDiskEveryFifth) {
    auto watchers = make();
    disk->capacity = VolumeCapacity{25, 100};
    watchers->startStatsTimer();
    EXPECT_EQ(stats.diskFreePercent(), 25);  // at once, then every fifth tick
    EXPECT_EQ(disk->queries, 1);

    fps = 59.5;
    recordingSince = clock.now();
    liveCount = 2;
    liveSince = std::chrono::system_clock::now();
    disk->capacity = VolumeCapacity{10, 100};
    runFor(0.5);
    EXPECT_EQ(stats.fps(), 0);  // the first tick comes one interval after the start
    runFor(3.5);
    // Four ticks have run by 4.0 seconds, and 59.5 is rounded to 60. The disk still shows 25,
    // since its second reading comes with the fifth tick.
    EXPECT_EQ(stats.fps(), 60);
    EXPECT_EQ(stats.recordingSeconds(), 4);
    EXPECT_EQ(stats.liveStreamCount(), 2);
    // The start time comes from the real clock, a moment after the manual wall clock was set, so
    // four simulated seconds can come out slightly short and be counted as 3.
    EXPECT_GE(stats.liveSeconds(), 3);
    EXPECT_EQ(stats.diskFreePercent(), 25);
    runFor(1);
    EXPECT_EQ(stats.diskFreePercent(), 10);
    EXPECT_EQ(disk->queries, 2);

    const int shown = stats.recordingSeconds();
    // Without a start time the figure becomes -1, so a tick that still ran after the watchers were
    // destroyed would show up as a changed value.
    recordingSince.reset();
    watchers.reset();  // no further ticks once the watchers are gone
    runFor(5);
    EXPECT_EQ(stats.recordingSeconds(), shown);
}

// Five sources, one for each situation, go through a liveness check together. The parked ones are
// expected in the order of the source list.
TEST_F(WatchersTest, LivenessParksOnlySourcesLongOffAirThatAreNotStarting) {
    for (const auto* id : {"on-air", "starting", "recent", "long-gone", "never-seen"})
        addSource(id);
    liveIDs = {"on-air"};
    startingIDs = {"starting"};
    auto watchers = make();
    watchers->startWatchdogs();
    const double now = wall.now();
    // The times are chosen for the moment of the check, one interval after now. By then "recent"
    // was last live kParkAfter minus 1 second ago, just under the limit, and "long-gone" is well
    // past it. "never-seen" has no entry at all and is parked too.
    lastLiveAt = {{"on-air", now - 100},
                  {"starting", now - 100},
                  {"recent", now + Watchers::kLivenessInterval - Watchers::kParkAfter + 1},
                  {"long-gone", now - Watchers::kParkAfter - 1}};
    runFor(Watchers::kLivenessInterval);
    EXPECT_EQ(parked, (std::vector<std::string>{"long-gone", "never-seen"}));
}

}  // namespace
}  // namespace qm
