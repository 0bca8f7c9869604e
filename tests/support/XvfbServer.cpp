/*
 * Runs an Xvfb process and learns its display number through a pipe. The constructor spawns the
 * child, then reads the pipe until a full line arrives, the child closes its end or the deadline
 * passes. A non-empty display is the sign of success, while the pid alone decides whether the
 * destructor has a process to stop.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ChildProcess.h"

extern char** environ;

namespace qm::test {
namespace {

using Clock = std::chrono::steady_clock;

// Xvfb writes the display number it chose to this descriptor in the child.
constexpr int kDisplayFd = 3;

}  // namespace

XvfbServer::XvfbServer(const std::string& screen) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe was opened close-on-exec, so the child keeps just this copy of the write end, whose
    // number is passed to `-displayfd`.
    posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(kDisplayFd);
    const char* arguments[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                               screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr,
                                     const_cast<char* const*>(arguments), environ);
    // The parent's write end is closed next; while it stayed open, the read below would not see
    // end of file when Xvfb exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        // The pid is not dependable after a failed spawn, so it is reset for the destructor's
        // check.
        pid_ = -1;
        ::close(fds[0]);
        return;
    }

    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        pollfd readable{fds[0], POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // At least 1 ms, because a negative timeout would make poll wait without limit. A timeout
        // or an interrupted call goes back to the deadline check.
        if (::poll(&readable, 1, int(std::max<long>(1, left.count()))) <= 0) continue;
        char chunk[32];
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        if (got <= 0) break;  // Xvfb exited without a display
        number.append(chunk, std::size_t(got));
        // The number may come in pieces: "9" then "9\n" gives ":99". Without the newline it could
        // be cut short.
        if (number.find('\n') != std::string::npos) {
            display_ = ":" + number.substr(0, number.find('\n'));
            break;
        }
    }
    ::close(fds[0]);
}

XvfbServer::~XvfbServer() {
    // Not positive when the pipe or the spawn failed. A server that started but gave no display in
    // time still has its pid and is stopped here.
    if (pid_ <= 0) return;
    terminateChild(pid_);
}

}  // namespace qm::test
