#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qm::test {

// Asks a child process to end (SIGTERM), waits up to five seconds, then kills it and reaps it.
void terminateChild(pid_t pid);

// Whether `program` is found on PATH: a test may skip only when its peer is not installed.
bool isInstalled(const std::string& program);
// The full path of `program` found on PATH, or empty.
std::string programPath(const std::string& program);

// A program started with `arguments` (searched on PATH) and extra environment assignments
// ("NAME=value"), killed and reaped when destroyed.
class ChildProgram {
  public:
    ChildProgram(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extraEnvironment);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

// Runs a shell command with a time limit and returns its standard output.
std::string runCommandOutput(const std::string& command, int timeoutSeconds);

}  // namespace qm::test
