#include <gtest/gtest.h>

#include <atomic>
#include <future>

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
    EXPECT_EQ(42.0, third.get());
    frameClock.stop();
    const int afterStop = ticks.load();
    frameClock.stop();
    EXPECT_EQ(afterStop, ticks.load());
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
