#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "TempDir.h"

namespace qm::test {

// A private PulseAudio daemon for one test process: its own runtime folder and socket, no
// default modules but the native protocol and one null sink named "qm_test_sink". Started in
// the constructor (bounded wait), killed in the destructor. The daemon also dies when the
// thread that started it ends (make it on the test's main thread), so a killed test leaves
// none behind; a start removes the daemons that earlier test processes left all the same.
class PulseAudioServer {
  public:
    PulseAudioServer();
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    bool isRunning() const { return ready_; }
    pid_t pid() const { return pid_; }
    // Kills the daemon at once (SIGKILL), as a crash would.
    void kill();
    // Starts the daemon again on the same socket and folder; returns whether it is ready.
    bool restart();
    // The server string for clients ("unix:<socket>").
    const std::string& server() const { return server_; }
    // Runs `pactl` against this server; returns its standard output, empty on failure.
    std::string pactl(const std::string& arguments) const;
    // Loads a null sink; returns the module index, or -1.
    int loadNullSink(const std::string& name, const std::string& description = {}) const;
    void unloadModule(int index) const;
    // Environment assignments for child programs (paplay, parec) to reach this server.
    std::string clientEnvironment() const;

  private:
    void start();

    TempDir dir_;
    std::string server_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Whether the process has exited (a zombie not yet reaped counts as exited).
bool hasEnded(pid_t pid);

}  // namespace qm::test
