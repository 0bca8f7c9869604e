#include <gtest/gtest.h>

#include "app/MainQueueTimers.h"

namespace qm {
namespace {

TEST(MainQueueTimers, RepeatingTimerFiresEveryIntervalUntilDestroyed) {
    ManualHostClock clock;
    ManualMainQueue queue(clock);
    int fired = 0;
    auto timer = std::make_unique<RepeatingTimer>(queue, 5, [&] { ++fired; });
    timer->start();
    timer->start();
    queue.advance(4.9);
    EXPECT_EQ(fired, 0);
    queue.advance(10.1);
    EXPECT_EQ(fired, 3);
    timer.reset();
    queue.advance(20);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(MainQueueTimers, DebouncerRunsOnceAfterTheLastTriggerAndFlushRunsAtOnce) {
    ManualHostClock clock;
    ManualMainQueue queue(clock);
    int ran = 0;
    Debouncer debouncer(queue, 0.5, [&] { ++ran; });
    for (int i = 0; i < 5; ++i) {
        debouncer.trigger();
        queue.advance(0.1);
    }
    EXPECT_EQ(ran, 0);
    queue.advance(0.4);
    EXPECT_EQ(ran, 1);
    debouncer.trigger();
    debouncer.flush();
    EXPECT_EQ(ran, 2);
    queue.advance(1);
    EXPECT_EQ(ran, 2);
    debouncer.flush();
    EXPECT_EQ(ran, 2);

    ChangeFilter<int> filter;
    EXPECT_TRUE(filter.changed(1));
    EXPECT_FALSE(filter.changed(1));
    EXPECT_TRUE(filter.changed(2));
}

}  // namespace
}  // namespace qm
