/*
 * Checks the two main queues: a manual one that runs work as a test moves its clock, and a Qt one
 * driven by the application's event loop. With the manual queue, posting only records work; runDue
 * and advance execute it, so times can be compared exactly. The Qt test needs a QCoreApplication
 * before the queue and a running event loop to deliver anything.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <thread>
#include <vector>

#include "base/MainQueue.h"

namespace qm {
namespace {

TEST(ManualMainQueue, RunsDueWorkInTimeOrderWithTheClockAtEachDueTime) {
    ManualHostClock clock(10.0);
    ManualMainQueue queue(clock);
    std::vector<std::pair<std::string, double>> ran;
    // Records the clock reading as the work runs, which shows whether advance stops at each due
    // time or jumps straight to the end.
    auto record = [&](std::string name) {
        return [&, name] { ran.emplace_back(name, clock.now()); };
    };
    queue.postAfter(0.5, record("half"));
    queue.postAfter(0.25, record("quarter"));
    queue.post(record("now"));
    queue.postAfter(0.25, record("quarter-second"));
    const auto cancelled = queue.postAfter(0.3, record("cancelled"));
    queue.cancel(cancelled);

    EXPECT_TRUE(ran.empty());  // nothing runs until the test says so
    queue.runDue();
    ASSERT_EQ(ran.size(), 1u);
    // Moves from 10.0 to 10.4. Both entries due at 10.25 run in posting order, the cancelled one
    // at 10.3 is skipped, and "half" waits for 10.5.
    queue.advance(0.4);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[1], (std::pair<std::string, double>{"quarter", 10.25}));
    EXPECT_EQ(ran[2].first, "quarter-second");
    EXPECT_DOUBLE_EQ(clock.now(), 10.4);
    queue.advance(1.0);
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_EQ(ran[3], (std::pair<std::string, double>{"half", 10.5}));
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(ManualMainQueue, WorkPostedByDueWorkRunsInTheSameAdvance) {
    ManualHostClock clock;
    ManualMainQueue queue(clock);
    int chain = 0;
    queue.postAfter(1, [&] {
        ++chain;
        queue.postAfter(1, [&] { ++chain; });
    });
    // The first item runs at 1 and posts another due at 2, still within 2.5. Work added during an
    // advance must therefore be picked up by it.
    queue.advance(2.5);
    EXPECT_EQ(chain, 2);
}

TEST(QtMainQueue, RunsPostedWorkOnTheMainThreadAndHonoursCancel) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QtMainQueue queue;
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> ran;
    bool onMain = true;

    std::thread poster([&] {
        queue.post([&] {
            onMain = onMain && std::this_thread::get_id() == mainThread;
            ran.push_back(1);
        });
    });
    poster.join();
    const auto cancelled = queue.postAfter(0.01, [&] { ran.push_back(99); });
    queue.cancel(cancelled);
    // Due after the cancelled item's 10 ms, so had the cancel failed, 99 would have been recorded
    // before the loop quit.
    queue.postAfter(0.02, [&] {
        ran.push_back(2);
        QCoreApplication::quit();
    });

    QElapsedTimer guard;
    guard.start();
    // Keeps a broken queue from hanging the test: after five seconds the loop ends with code 1 and
    // the check on exec fails.
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(onMain);
}

}  // namespace
}  // namespace qm
