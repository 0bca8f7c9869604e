#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "TempDir.h"
#include "media/FireGraphicStore.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// What the stage's settle does over and over: the cue takes the stage's new placement and the
// store rewrites its file.
[[noreturn]] void settleForever() {
    FireGraphicStore store;
    FireGraphic cue = store.graphics().front();
    for (long step = 0;; ++step) {
        cue.center = {0.001 * static_cast<double>(step % 1000), 0.5};
        cue.state = LayerState("still:a");
        cue.state->center = cue.center;
        (void)store.upsert(cue);
    }
}

// Killed at any moment while it writes, the file always loads whole.
TEST(CueFileKill, TheFileLoadsWithEveryCueAfterAKillAtAnyMoment) {
    test::ScopedDataDir data;
    {
        FireGraphicStore store;
        for (const char* name : {"A", "B", "C"}) {
            FireGraphic cue;
            cue.name = name;
            cue.sourceID = "still:a";
            ASSERT_TRUE(store.upsert(cue));
        }
    }
    std::mt19937 random(20261228);
    std::uniform_int_distribution<int> pause(1, 40);
    for (int kill = 0; kill < 20; ++kill) {
        SCOPED_TRACE(kill);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) settleForever();
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        FireGraphicStore reloaded;
        EXPECT_EQ(reloaded.graphics().size(), 3u);
    }
    for (const auto& entry : fs::directory_iterator(FireGraphicStore().fileURL().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".unreadable-"), std::string::npos)
            << entry.path();
}

}  // namespace
}  // namespace qm
