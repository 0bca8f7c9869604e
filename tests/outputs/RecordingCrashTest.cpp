/*
 * Checks that a recording cut off by SIGKILL can still be opened. A child process records into a
 * file and prints a line through a pipe; the parent waits for that line and for enough frames in
 * the file, kills the child, and probes what is left.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "MovieProbe.h"
#include "TempDir.h"

namespace qm {
namespace {

// Waits (bounded) for a line on `fd`.
bool readLine(int fd, std::string& line, int timeoutMs) {
    // One deadline covers the whole line, not each byte.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char c;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Polling in slices of 100 ms lets the loop look at the deadline again; a timeout or an
        // interrupted poll just goes round once more.
        if (::poll(&p, 1, 100) <= 0) continue;
        // At the end of the pipe read returns 0, so a child that exits early ends the wait at
        // once.
        if (::read(fd, &c, 1) != 1) return false;
        if (c == '\n') return true;
        line += c;
    }
    return false;
}

// Waits (bounded) until the fragments of the first `frames` frames are in the file.
void waitForFragments(const std::filesystem::path& file, int frames) {
    // Gives up quietly after 100 tries with 200 ms between them. The test's own checks on the
    // frame count then decide.
    for (int i = 0; i < 100; ++i) {
        const auto movie = test::probeMovie(file, true);
        if (movie.readable && movie.stream("video") &&
            movie.stream("video")->frameCount >= frames) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

TEST(RecordingCrashTest, AKilledRecordingIsReadableUpToItsLastFragment) {
    test::TempDir dir;
    const auto file = dir / "program.mov";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe. The parent closes its own write end after the
    // spawn, since an open one would keep read from seeing the end.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string child = QM_CRASH_CHILD;
    const std::string target = file.string();
    char* argv[] = {const_cast<char*>(child.c_str()), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, child.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::string line;
    const bool appended = readLine(out[0], line, 30000);
    if (appended) waitForFragments(file, 120);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    // Checked after the kill, waitpid and close, so a failure here leaves no child running.
    ASSERT_TRUE(appended) << line;
    ASSERT_TRUE(WIFSIGNALED(status));

    // Five seconds were appended; fragments close every 2 s, so at least 4 s survive.
    const auto movie = test::probeMovie(file, true);
    ASSERT_TRUE(movie.readable);
    const auto* video = movie.stream("video");
    ASSERT_TRUE(video && movie.stream("audio"));
    EXPECT_EQ(video->codecName, "hevc");
    // From two full fragments (4 s x 30) to everything appended (5 s x 30).
    EXPECT_GE(video->frameCount, 120);
    EXPECT_LE(video->frameCount, 150);
    EXPECT_GE(movie.stream("audio")->duration, 3.9);
}

}  // namespace
}  // namespace qm
