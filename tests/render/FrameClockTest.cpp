#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include "base/HostClock.h"
#include "render/FrameClock.h"

namespace qm {
namespace {

TEST(FrameClockTest, ThreadClockTicksWithHostTimeUntilStopped) {
    ManualHostClock clock(42.0);
    ThreadFrameClock frameClock(clock, 500);
    std::atomic<int> ticks{0};
    std::promise<double> thirdTick;
    frameClock.start([&](double now) {
        if (++ticks == 3) thirdTick.set_value(now);
    });
    frameClock.start([](double) { ADD_FAILURE() << "a second start replaced the callback"; });
    auto third = thirdTick.get_future();
    ASSERT_EQ(std::future_status::ready, third.wait_for(std::chrono::seconds(10)));
    // The host time of the refresh: the clock's reading less how late the thread woke.
    const double thirdTime = third.get();
    EXPECT_LE(thirdTime, 42.0);
    EXPECT_GT(thirdTime, 41.0);
    frameClock.stop();
    const int afterStop = ticks.load();
    frameClock.stop();
    EXPECT_EQ(afterStop, ticks.load());
}

// Late wake-ups must not bring two ticks closer than a refresh (the engine skips a tick that
// comes less than 1/61 s after the last), and a long tick resumes on the next refresh.
TEST(FrameClockTest, ThreadClockTicksCarryRefreshTimesOnTheCadence) {
    constexpr double kHertz = 100;
    constexpr double kPeriod = 1 / kHertz;
    constexpr int kTicks = 12;
    constexpr int kLongTick = 4;
    SteadyHostClock clock;
    ThreadFrameClock frameClock(clock, kHertz);
    std::vector<double> times;
    std::promise<void> done;
    frameClock.start([&](double now) {
        times.push_back(now);
        if (times.size() == kLongTick) {
            std::this_thread::sleep_for(std::chrono::duration<double>(kPeriod * 1.5));
        }
        if (times.size() == kTicks) done.set_value();
    });
    ASSERT_EQ(std::future_status::ready, done.get_future().wait_for(std::chrono::seconds(20)));
    frameClock.stop();
    for (std::size_t i = 1; i < kTicks; ++i) {
        SCOPED_TRACE(i);
        const double refreshes = (times[i] - times[i - 1]) / kPeriod;
        EXPECT_GE(refreshes, 0.9);
        EXPECT_NEAR(std::round(refreshes), refreshes, 0.3);
    }
}

TEST(FrameClockTest, ScreenRateFallsBackToSixtyWithoutAScreen) {
    EXPECT_EQ(60, ThreadFrameClock::primaryScreenRate());
    ManualHostClock clock;
    EXPECT_EQ(60, ThreadFrameClock(clock, 0).hertz());
}

TEST(FrameClockTest, ManualClockTicksOnlyWhileStarted) {
    ManualFrameClock frameClock;
    int ticks = 0;
    frameClock.tick(1);
    frameClock.start([&](double) { ++ticks; });
    frameClock.tick(2);
    frameClock.stop();
    frameClock.tick(3);
    EXPECT_EQ(1, ticks);
}

}  // namespace
}  // namespace qm
