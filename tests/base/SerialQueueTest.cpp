/*
 * Checks that a SerialQueue runs its work one item at a time in posting order, whether it owns a
 * thread or shares a SequencePool, and that labels turn into short thread names. Work enters
 * through async, which returns at once, or sync, which waits for its item, so an empty sync serves
 * as a barrier. The tests lean on that serial execution to fill plain vectors without a lock.
 * Destroying a queue finishes what was already posted, which is why several tests put the queue in
 * an inner scope and check results after it.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/SequencePool.h"
#include "base/SerialQueue.h"
#include "base/ThreadName.h"

namespace qm {
namespace {

// Every behaviour holds for a queue with a thread of its own and for one on a shared pool.
class SerialQueueTest : public testing::TestWithParam<bool> {
  protected:
    std::unique_ptr<SerialQueue> make(const std::string& label) {
        return GetParam() ? std::make_unique<SerialQueue>(label, pool)
                          : std::make_unique<SerialQueue>(label);
    }
    // Belongs to the fixture, so it outlives queues held in a test body. Two workers mean that
    // order on one queue can't come merely from having a single thread.
    SequencePool pool{2};
};

INSTANTIATE_TEST_SUITE_P(ThreadOrPool, SerialQueueTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "OnAPool" : "OwnThread"; });

TEST_P(SerialQueueTest, RunsWorkInOrderOnOneNamedThread) {
    std::vector<int> order;
    std::string name;
    {
        auto made = make("Quillmarrow.ReplayBuffer.encode");
        SerialQueue& queue = *made;
        for (int i = 0; i < 100; ++i) queue.async([&order, i] { order.push_back(i); });
        queue.sync([&] {
            // Linux thread names hold at most 15 characters plus the terminating null, hence 16
            // bytes.
            char buffer[16] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            name = buffer;
        });
    }
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(name, "Replay.encode");
}

TEST(ThreadName, LabelsBecomeDistinctNamesTheKernelKeepsWhole) {
    struct Case {
        const char* label;
        const char* name;
    };
    // The leading "Quillmarrow." is dropped, and a remainder of up to 15 characters stays whole,
    // as with "ReplayMux.video". Longer ones lose words: "ReplayBuffer.save" is 17 characters and
    // becomes "Replay.save". A single overlong word is cut at 15.
    const Case cases[] = {
        {"Quillmarrow.RTSP", "RTSP"},
        {"Quillmarrow.RTSP.decode", "RTSP.decode"},
        {"Quillmarrow.ReplayBuffer.encode", "Replay.encode"},
        {"Quillmarrow.ReplayBuffer.convert", "Replay.convert"},
        {"Quillmarrow.ReplayBuffer.save", "Replay.save"},
        {"Quillmarrow.ReplayMux.video", "ReplayMux.video"},
        {"Quillmarrow.ScreenCaptureSource", "ScreenCapture"},
        {"Quillmarrow.PresenterInk.render", "Ink.render"},
        {"Quillmarrow.ProgramRecorder.release", "Program.release"},
        {"Quillmarrow.ProgramRecorder", "ProgramRecorder"},
        {"Quillmarrow.WebOverlay.convert", "Web.convert"},
        {"Quillmarrow.Browser.convert", "Browser.convert"},
        {"Quillmarrow.Segmentation", "Segmentation"},
        {"Quillmarrow.NDIRecv", "NDIRecv"},
        {"Quillmarrow.Averyveryverylongword", "Averyveryverylo"},
    };
    std::set<std::string> names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto name = threadNameFor(c.label);
        EXPECT_EQ(name, c.name);
        EXPECT_LE(name.size(), 15u);
        // Names must also be distinct, or two queues would look alike in a debugger; insert
        // reports false for a repeat.
        EXPECT_TRUE(names.insert(name).second) << "two queues share " << name;
    }
}

TEST_P(SerialQueueTest, SyncFromItsOwnThreadRunsInline) {
    auto made = make("Quillmarrow.Test");
    SerialQueue& queue = *made;
    int depth = 0;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        // The outer item occupies the queue until it returns. Queuing the inner one and waiting
        // for it would deadlock, so it has to run inline.
        queue.sync([&] { depth = 2; });
    });
    EXPECT_EQ(depth, 2);
    EXPECT_FALSE(queue.isCurrent());
}

TEST_P(SerialQueueTest, SyncPassesExceptionsToTheCaller) {
    auto made = make("Quillmarrow.Test");
    SerialQueue& queue = *made;
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    int after = 0;
    // The exception must not stop the queue: later work still runs.
    queue.sync([&] { after = 1; });
    EXPECT_EQ(after, 1);
}

TEST_P(SerialQueueTest, DestructionFinishesQueuedWork) {
    std::atomic<int> done{0};
    {
        auto made = make("Quillmarrow.Test");
        SerialQueue& queue = *made;
        // Holds the queue for 20 ms so that the increments are likely still waiting when the
        // destructor begins.
        queue.async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        for (int i = 0; i < 50; ++i) queue.async([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 50);
}

TEST_P(SerialQueueTest, AQueueDestroyedByItsOwnWorkFinishesWhatWasQueued) {
    std::promise<void> gate, finished;
    auto opened = gate.get_future().share();
    auto done = finished.get_future();
    // Ownership passes to the queued item below that deletes the queue, so no unique_ptr may keep
    // hold of it.
    auto* queue = make("Quillmarrow.Test").release();
    // Blocks the queue until the gate opens, so the deleting item can't run before the last async
    // call has been made on the live object.
    queue->async([opened] { opened.wait(); });
    // The destructor runs on the queue's own thread here, so it can't wait for that thread to
    // finish. The item posted after it must still run.
    queue->async([queue] { delete queue; });
    queue->async([&] { finished.set_value(); });
    gate.set_value();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST_P(SerialQueueTest, ManyProducersKeepEachProducersOrder) {
    auto made = make("Quillmarrow.Test");
    SerialQueue& queue = *made;
    std::vector<std::pair<int, int>> seen;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < 200; ++i) queue.async([&seen, p, i] { seen.emplace_back(p, i); });
        });
    }
    for (auto& t : producers) t.join();
    // The producers have been joined, so their 800 items are already queued; this empty item runs
    // after them, and then seen can be read.
    queue.sync([] {});
    ASSERT_EQ(seen.size(), 800u);
    // Starting at -1 lets each producer's first index, 0, pass the greater-than check. Items of
    // different producers may interleave freely.
    int last[4] = {-1, -1, -1, -1};
    for (auto [p, i] : seen) {
        EXPECT_GT(i, last[p]);
        last[p] = i;
    }
}

// Two queues on a one-thread pool take turns item by item: a long queue does not hold the other
// back until it is empty.
TEST(SerialQueueOnAPool, QueuesOnOnePoolTakeTurns) {
    SequencePool pool(1);
    SerialQueue first("Quillmarrow.First", pool), second("Quillmarrow.Second", pool);
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    std::vector<std::string> seen;
    // Occupies the pool's single thread until both queues have their work waiting; otherwise first
    // could finish before second had anything to run.
    first.async([opened] { opened.wait(); });
    for (int i = 0; i < 3; ++i) first.async([&] { seen.push_back("first"); });
    second.async([&] { seen.push_back("second"); });
    gate.set_value();
    first.sync([] {});
    second.sync([] {});
    ASSERT_EQ(seen.size(), 4u);
    // Draining first completely would put its three entries ahead and "second" last. Taking turns
    // places "second" earlier, and its exact position is left open.
    EXPECT_NE(seen.back(), "second");
}

}  // namespace
}  // namespace qm
