/*
 * Starts, stops and queries other programs for tests. Long-running peers are spawned directly and
 * must be both killed and waited for, or they would stay behind as zombies. Short commands go
 * through a shell and give back only their output, so a failure to start looks like empty output.
 */
#include "ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace qm::test {

ChildProgram::ChildProgram(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> argv, envp;
    // Pointers are taken only once the string lists are complete, since growing a vector may move
    // its strings. Both arrays must end with a null pointer.
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // After a failed spawn the pid is unspecified, so it is reset for started() and the
    // destructor.
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
}

ChildProgram::~ChildProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

void terminateChild(pid_t pid) {
    // For kill, zero or a negative pid means a group of processes, not one child.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        // With WNOHANG the call returns 0 while the child still runs; its pid means it has ended
        // and is reaped.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::string runCommandOutput(const std::string& command, int timeoutSeconds) {
    // At the limit timeout sends SIGTERM, and SIGKILL two seconds later if the command is still
    // running.
    const std::string bounded =
        "timeout -k 2 " + std::to_string(timeoutSeconds) + " " + command + " 2>/dev/null";
    FILE* pipe = ::popen(bounded.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    std::array<char, 4096> chunk{};
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        output.append(chunk.data(), n);
    ::pclose(pipe);
    return output;
}

std::string programPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        // For the last folder find gives npos, which is cut to the length; start then passes the
        // end and the loop stops.
        const auto end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

bool isInstalled(const std::string& program) { return !programPath(program).empty(); }

}  // namespace qm::test
