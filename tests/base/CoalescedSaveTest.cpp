/*
 * Checks that a burst of save requests turns into few writes and that the last value still reaches
 * its destination. A recorder stands in for the document and notes the value and time of each
 * capture. Two tests move a manual clock and queue by hand, one runs on the real Qt event loop,
 * and one kills a child process to show that a flushed setting is already on disk.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <memory>
#include <mutex>
#include <vector>

#include "TempDir.h"
#include "base/CoalescedSave.h"
#include "base/Settings.h"

namespace qm {
namespace {

// A document whose every write is recorded: the value captured and the clock time of the capture.
struct Recorder {
    struct Written {
        int value;
        double capturedAt;
    };
    // Works in two steps: the outer function reads the value and the time when it is called, and
    // the function it returns stores them later. A change to value between the two does not alter
    // what is written. The lock lets the second step run on another thread.
    CoalescedSave::Capture capture(const HostClock& clock) {
        return [this, &clock] {
            return [this, written = Written{value, clock.now()}] {
                std::lock_guard guard(lock);
                writes.push_back(written);
            };
        };
    }
    // Returns a copy made under the lock, so a test can look at it while further writes arrive.
    std::vector<Written> taken() {
        std::lock_guard guard(lock);
        return writes;
    }
    int value = 0;
    std::mutex lock;
    std::vector<Written> writes;  // guarded by lock
};

TEST(CoalescedSave, ABurstOfRequestsWritesAtMostFourTimesASecondAndEndsWithTheLastValue) {
    ManualHostClock clock(0);
    ManualMainQueue queue(clock);
    Recorder document;
    CoalescedSave save(queue, clock, document.capture(clock));
    // At four writes a second, captures fall near 0, 0.25, 0.5, 0.75 and 1 s, hence the four or
    // five writes expected below.
    for (int i = 1; i <= 60; ++i) {  // a slider dragged for one second at 60 steps a second
        document.value = i;
        save.request();
        queue.advance(1.0 / 60);
    }
    // Gives a write that is still scheduled time to run, so that the last value, 60, is in.
    queue.advance(1);
    save.flush();
    const auto writes = document.taken();
    ASSERT_LE(writes.size(), 5u);
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(writes.front().value, 1);  // the first request after a quiet spell writes at once
    EXPECT_DOUBLE_EQ(writes.front().capturedAt, 0);
    for (std::size_t i = 1; i < writes.size(); ++i) {
        EXPECT_NEAR(writes[i].capturedAt - writes[i - 1].capturedAt, CoalescedSave::kInterval,
                    1e-9);
    }
    EXPECT_EQ(writes.back().value, 60);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(CoalescedSave, FlushAndDestructionWriteWhatIsPendingAndNothingWhenNothingIs) {
    ManualHostClock clock(0);
    ManualMainQueue queue(clock);
    Recorder document;
    auto save = std::make_unique<CoalescedSave>(queue, clock, document.capture(clock));
    save->flush();
    EXPECT_TRUE(document.taken().empty());

    // The first request writes the initial value 0 at once. The clock then stands still, so the
    // second request falls within the interval and waits for flush.
    save->request();
    document.value = 2;
    save->request();  // within the interval: scheduled, not written
    EXPECT_TRUE(save->isPending());
    save->flush();
    EXPECT_FALSE(save->isPending());
    ASSERT_EQ(document.taken().size(), 2u);
    EXPECT_EQ(document.taken().back().value, 2);

    // Only 0.1 s after the flush, so the new request is still pending when the object is
    // destroyed, and the destructor has to write it.
    queue.advance(0.1);
    document.value = 3;
    save->request();
    save.reset();
    ASSERT_EQ(document.taken().size(), 3u);
    EXPECT_EQ(document.taken().back().value, 3);
    queue.advance(1);  // the cancelled schedule never runs against the destroyed save
    EXPECT_EQ(document.taken().size(), 3u);
}

TEST(CoalescedSave, AKillRightAfterFlushLeavesTheLastValueOnDisk) {
    test::TempDir dir;
    const auto file = dir / "preferences.json";
    // Through this pipe the child reports that sync has returned. Killed any earlier, it would
    // prove nothing about what sync leaves on disk.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's clock and queue never move, so no scheduled write can run, and the value 100
        // depends on sync alone.
        ManualHostClock clock(0);
        ManualMainQueue queue(clock);
        Settings settings(file, queue, clock);
        for (int i = 1; i <= 100; ++i) settings.setInt("Quillmarrow.count", i);
        settings.sync();
        const char done = 1;
        (void)!::write(ready[1], &done, 1);
        ::pause();  // killed here, before any destructor runs
        ::_exit(0);
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    // Waits at most 10 s. A timeout is recorded without ending the test, so the child is still
    // killed and collected.
    EXPECT_EQ(::poll(&wait, 1, 10'000), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    // Confirms that the child died from the signal and did not exit by itself, so no destructor
    // can have done the saving.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Settings(file).intValue("Quillmarrow.count"), 100);
}

TEST(CoalescedSave, OnTheQtMainQueueTheScheduledWriteFollowsWithTheNewestValue) {
    // QCoreApplication keeps a reference to argc, so the variable has to outlive app.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    SteadyHostClock clock;
    QtMainQueue queue;
    Recorder document;
    CoalescedSave save(queue, clock, document.capture(clock));
    for (int i = 1; i <= 5; ++i) {
        document.value = i;
        save.request();
    }
    QTimer poll;
    // Ends the event loop once nothing is scheduled any more. The 5 s timer below ends it with
    // code 1 instead, so a write that never comes fails the test rather than hanging it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!save.isPending()) QCoreApplication::quit();
    });
    poll.start(5);
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    save.flush();
    const auto writes = document.taken();
    // The first request writes 1 at once, and the other four merge into a single later write that
    // carries 5.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].value, 1);
    EXPECT_EQ(writes[1].value, 5);
    // Allows 1 ms for the inexactness of real timers.
    EXPECT_GE(writes[1].capturedAt - writes[0].capturedAt, CoalescedSave::kInterval - 1e-3);
}

}  // namespace
}  // namespace qm
