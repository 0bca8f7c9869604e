/*
 * Checks a repeating timer that runs on a ManualMainQueue, with tick times read from a
 * ManualHostClock. Ticks follow a schedule fixed at start, so lateness does not accumulate. The
 * tests advance the queue to fire ticks, then stop or destroy the timer and advance again to show
 * that nothing further runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/MainQueueTimer.h"

namespace qm {
namespace {

TEST(MainQueueTimer, TicksOnAFixedScheduleFromEitherFirstTickUntilStoppedOrDestroyed) {
    struct Case {
        MainQueueTimer::FirstTick first;
        std::vector<double> ticks;  // clock times of the ticks over 0..16 s
    };
    const Case cases[] = {
        {MainQueueTimer::FirstTick::now, {0, 5, 10, 15}},
        {MainQueueTimer::FirstTick::afterInterval, {5, 10, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.first));
        ManualHostClock clock(0);
        ManualMainQueue queue(clock);
        std::vector<double> ticks;
        auto timer = std::make_unique<MainQueueTimer>(queue, clock);
        // A second start replaces the first schedule instead of adding one.
        timer->start(
            5, [&] { ticks.push_back(clock.now()); }, c.first);
        timer->start(
            5, [&] { ticks.push_back(clock.now()); }, c.first);
        EXPECT_TRUE(timer->isActive());
        // If both schedules were alive, each time would be recorded twice and the comparison below
        // would fail.
        queue.advance(16);
        EXPECT_EQ(ticks, c.ticks);
        timer.reset();
        // Runs on to 36, past several more due times, to show that destroying the timer withdrew
        // its pending tick.
        queue.advance(20);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(queue.pendingCount(), 0u);
    }
}

TEST(MainQueueTimer, ALateTickDoesNotShiftTheLaterOnesAndMissedTicksAreSkipped) {
    ManualHostClock clock(0);
    ManualMainQueue queue(clock);
    MainQueueTimer timer(queue, clock);
    std::vector<double> ticks;
    timer.start(
        1, [&] { ticks.push_back(clock.now()); }, MainQueueTimer::FirstTick::afterInterval);
    // Moving the clock directly runs nothing, unlike queue.advance, so the ticks become overdue
    // together.
    clock.advance(3.5);  // the main thread was busy: ticks 1, 2 and 3 are due at once
    queue.runDue();
    queue.advance(1.6);
    // The three overdue ticks collapse into one at 3.5. The next falls at 4.0, on the original
    // grid, not at 4.5, and the advance to 5.1 also reaches 5.0.
    EXPECT_EQ(ticks, (std::vector<double>{3.5, 4.0, 5.0}));
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    queue.advance(5);
    EXPECT_EQ(ticks.size(), 3u);
}

}  // namespace
}  // namespace qm
