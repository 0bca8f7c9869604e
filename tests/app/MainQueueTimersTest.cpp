/*
 * Drives a debouncer with a manual clock and queue, and checks that a change filter passes a value
 * only when it differs from the last.
 */
#include <gtest/gtest.h>

#include "app/MainQueueTimers.h"

namespace qm {
namespace {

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
    // The last trigger came at 0.4, so the run is due at 0.9, which this reaches.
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
