#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "render/tflite/KernelThreads.h"

namespace qm::tflite {
namespace {

// Counts how often each index of [0, count) was handed to the body.
std::vector<int> coverage(KernelThreads& threads, int count) {
    std::vector<std::atomic<int>> seen(static_cast<std::size_t>(count));
    threads.forRanges(count, [&](int begin, int end) {
        ASSERT_LE(0, begin);
        ASSERT_LE(begin, end);
        ASSERT_LE(end, count);
        for (int i = begin; i < end; ++i) seen[static_cast<std::size_t>(i)].fetch_add(1);
    });
    std::vector<int> result;
    for (auto& s : seen) result.push_back(s.load());
    return result;
}

TEST(KernelThreads, EveryIndexIsRunOnceWhateverTheCountAndWorkers) {
    for (int workers : {0, 1, 3, 9}) {
        KernelThreads threads(workers);
        // Many jobs in a row, as a model's kernels come: a late worker must never run a part of
        // a job that has ended, nor miss one of the next. Nine workers would want more parts than
        // a job can have, and small counts have fewer parts than threads.
        for (int round = 0; round < 300; ++round) {
            for (int count : {0, 1, 2, 7, 64, 1000}) {
                SCOPED_TRACE(testing::Message()
                             << workers << " workers, count " << count << ", round " << round);
                const auto seen = coverage(threads, count);
                ASSERT_EQ(std::vector<int>(static_cast<std::size_t>(count), 1), seen);
            }
        }
    }
}

TEST(KernelThreads, CallersOnTwoThreadsBothFinishTheirWholeRange) {
    KernelThreads threads(2);
    std::atomic<bool> failed{false};
    auto caller = [&] {
        for (int round = 0; round < 500 && !failed; ++round) {
            const auto seen = coverage(threads, 97);
            if (seen != std::vector<int>(97, 1)) failed = true;
        }
    };
    std::thread other(caller);
    caller();
    other.join();
    EXPECT_FALSE(failed);
}

// A worker that stalls in its first part must leave the rest of its share to the others, and
// that first part must be small: half its share, not all of it.
TEST(KernelThreads, AWorkerStalledInItsFirstPartLeavesTheRestOfItsShareToTheOthers) {
    constexpr int kCount = 1000;
    KernelThreads threads(3);
    const auto caller = std::this_thread::get_id();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::mutex lock;
        std::condition_variable changed;
        int done = 0, stalledRows = 0;
        bool stalling = false;
        std::vector<std::atomic<int>> seen(kCount);
        threads.forRanges(kCount, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) seen[static_cast<std::size_t>(i)].fetch_add(1);
            std::unique_lock guard(lock);
            done += end - begin;
            changed.notify_all();
            // Bounded waits, so that a pool that never takes the stalled share over fails
            // rather than hangs.
            if (std::this_thread::get_id() == caller) {
                // However slow the workers are to wake, one of them must get to stall.
                changed.wait_for(guard, std::chrono::seconds(20), [&] { return stalling; });
                return;
            }
            if (stalling) return;
            stalling = true;
            stalledRows = end - begin;
            changed.notify_all();
            changed.wait_for(guard, std::chrono::seconds(20), [&] { return done == kCount; });
        });
        std::lock_guard guard(lock);
        EXPECT_EQ(kCount, done);
        for (auto& s : seen) ASSERT_EQ(1, s.load());
        EXPECT_GT(stalledRows, 0);
        EXPECT_LE(stalledRows, kCount / 4 / 2);
    }
}

TEST(KernelThreads, UnderCallerOnlyTheCallerRunsTheWholeRangeItself) {
    KernelThreads threads(3);
    std::vector<std::thread::id> runners;
    std::mutex lock;
    auto record = [&](int, int) {
        std::lock_guard guard(lock);
        runners.push_back(std::this_thread::get_id());
    };
    {
        KernelThreads::CallerOnly alone;
        threads.forRanges(1000, record);
    }
    EXPECT_EQ(std::vector<std::thread::id>{std::this_thread::get_id()}, runners);
    runners.clear();
    threads.forRanges(1000, record);
    EXPECT_GT(runners.size(), 1u);  // shared again once it has gone
}

}  // namespace
}  // namespace qm::tflite
