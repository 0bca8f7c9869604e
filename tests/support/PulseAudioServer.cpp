#include "PulseAudioServer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

#include "ChildProcess.h"

extern char** environ;

namespace qm::test {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

PulseAudioServer::PulseAudioServer() {
    server_ = "unix:" + dir_.path().string() + "/native";
    start();
}

void PulseAudioServer::start() {
    const std::string runtime = dir_.path().string();
    const std::string socket = runtime + "/native";
    // Spawned with its own environment: nothing runs between fork and exec in this process.
    constexpr std::array<std::string_view, 4> privateFolders = {
        "XDG_RUNTIME_DIR=", "PULSE_RUNTIME_PATH=", "PULSE_STATE_PATH=", "HOME="};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (std::none_of(privateFolders.begin(), privateFolders.end(),
                         [&](std::string_view name) { return variable.starts_with(name); })) {
            environment.emplace_back(variable);
        }
    }
    for (std::string_view name : privateFolders) environment.push_back(std::string(name) + runtime);
    const std::vector<std::string> arguments = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--use-pid-file=no",
        "--disable-shm=yes",
        "--log-level=error",
        "-L",
        "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
        "-L",
        "module-null-sink sink_name=qm_test_sink rate=48000"};
    std::vector<char*> argv, envp;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const auto& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    if (::posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) {
        pid_ = -1;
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
    terminateChild(pid_);
}

void PulseAudioServer::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    ready_ = false;
}

bool PulseAudioServer::restart() {
    kill();
    start();
    return ready_;
}

std::string PulseAudioServer::clientEnvironment() const {
    return "PULSE_SERVER='" + server_ + "' PULSE_COOKIE=/dev/null";
}

std::string PulseAudioServer::pactl(const std::string& arguments) const {
    return runCommandOutput("env " + clientEnvironment() + " pactl " + arguments, 10);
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
