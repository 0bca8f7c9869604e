#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "base/SerialQueue.h"
#include "base/ThreadName.h"

namespace qm {
namespace {

TEST(SerialQueue, RunsWorkInOrderOnOneNamedThread) {
    std::vector<int> order;
    std::string name;
    {
        SerialQueue queue("Quillmarrow.ReplayBuffer.encode");
        for (int i = 0; i < 100; ++i) queue.async([&order, i] { order.push_back(i); });
        queue.sync([&] {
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
        EXPECT_TRUE(names.insert(name).second) << "two queues share " << name;
    }
}

TEST(SerialQueue, SyncFromItsOwnThreadRunsInline) {
    SerialQueue queue("Quillmarrow.Test");
    int depth = 0;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        queue.sync([&] { depth = 2; });
    });
    EXPECT_EQ(depth, 2);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, SyncPassesExceptionsToTheCaller) {
    SerialQueue queue("Quillmarrow.Test");
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    int after = 0;
    queue.sync([&] { after = 1; });
    EXPECT_EQ(after, 1);
}

TEST(SerialQueue, DestructionFinishesQueuedWork) {
    std::atomic<int> done{0};
    {
        SerialQueue queue("Quillmarrow.Test");
        queue.async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        for (int i = 0; i < 50; ++i) queue.async([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 50);
}

TEST(SerialQueue, AQueueDestroyedByItsOwnWorkFinishesWhatWasQueued) {
    std::promise<void> gate, finished;
    auto opened = gate.get_future().share();
    auto done = finished.get_future();
    auto* queue = new SerialQueue("Quillmarrow.Test");
    queue->async([opened] { opened.wait(); });
    queue->async([queue] { delete queue; });
    queue->async([&] { finished.set_value(); });
    gate.set_value();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(SerialQueue, ManyProducersKeepEachProducersOrder) {
    SerialQueue queue("Quillmarrow.Test");
    std::vector<std::pair<int, int>> seen;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < 200; ++i) queue.async([&seen, p, i] { seen.emplace_back(p, i); });
        });
    }
    for (auto& t : producers) t.join();
    queue.sync([] {});
    ASSERT_EQ(seen.size(), 800u);
    int last[4] = {-1, -1, -1, -1};
    for (auto [p, i] : seen) {
        EXPECT_GT(i, last[p]);
        last[p] = i;
    }
}

}  // namespace
}  // namespace qm
