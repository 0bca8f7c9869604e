#pragma once

#include <sys/types.h>

#include <string>

namespace qm::test {

// Asks a child process to end (SIGTERM), waits up to five seconds, then kills it and reaps it.
void terminateChild(pid_t pid);

// Whether `program` is found on PATH: a test may skip only when its peer is not installed.
bool isInstalled(const std::string& program);

// Runs a shell command with a time limit and returns its standard output.
std::string runCommandOutput(const std::string& command, int timeoutSeconds);

}  // namespace qm::test
