#include "PulseAudioServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

namespace qm::test {

namespace {

using Clock = std::chrono::steady_clock;

std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 4096> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
        output += chunk.data();
    }
    ::pclose(pipe);
    return output;
}

}  // namespace

PulseAudioServer::PulseAudioServer() {
    const std::string runtime = dir_.path().string();
    const std::string socket = runtime + "/native";
    server_ = "unix:" + socket;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
        ::setenv("PULSE_STATE_PATH", runtime.c_str(), 1);
        ::setenv("HOME", runtime.c_str(), 1);
        const std::string native =
            "module-native-protocol-unix socket=" + socket + " auth-anonymous=1";
        const std::string sink = "module-null-sink sink_name=qm_test_sink rate=48000";
        ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                 "--use-pid-file=no", "--disable-shm=yes", "--log-level=error", "-L",
                 native.c_str(), "-L", sink.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) return;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        if (::access(socket.c_str(), F_OK) == 0 && !pactl("info").empty()) {
            ready_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

PulseAudioServer::~PulseAudioServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::string PulseAudioServer::clientEnvironment() const {
    return "PULSE_SERVER='" + server_ + "' PULSE_COOKIE=/dev/null";
}

std::string PulseAudioServer::pactl(const std::string& arguments) const {
    return runCommand(clientEnvironment() + " timeout 10 pactl " + arguments + " 2>/dev/null");
}

int PulseAudioServer::loadNullSink(const std::string& name, const std::string& description) const {
    std::string arguments = "load-module module-null-sink rate=48000 sink_name=" + name;
    if (!description.empty()) {
        arguments += " sink_properties=device.description=" + description;
    }
    const std::string output = pactl(arguments);
    try {
        return output.empty() ? -1 : std::stoi(output);
    } catch (...) {
        return -1;
    }
}

void PulseAudioServer::unloadModule(int index) const {
    pactl("unload-module " + std::to_string(index));
}

}  // namespace qm::test
