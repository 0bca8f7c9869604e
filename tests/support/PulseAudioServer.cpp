/*
 * Forks a private pulseaudio daemon in a temporary folder, waits until it answers, and drives it
 * through pactl. The constructor sets the server string, clears daemons left by earlier test
 * processes, then calls start; restart runs kill and start again on the same folder. pid_ is
 * positive while there is a child to signal and reap, and ready_ turns true once pactl has had an
 * answer. Leftover daemons are found through /proc by the runtime folder and owner that start puts
 * into each daemon's environment, so both sides must use the same variables.
 */
#include "PulseAudioServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "ChildProcess.h"

extern char** environ;

namespace qm::test {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Set in each daemon's environment: the test process that started it.
constexpr std::string_view kOwnerVariable = "QM_TEST_PULSE_OWNER=";
constexpr std::string_view kRuntimeVariable = "XDG_RUNTIME_DIR=";

// Splits a NUL-separated /proc file such as cmdline or environ. A process that is gone, or whose
// file may not be read, gives an empty list, which the caller treats as no match.
std::vector<std::string> procEntries(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    std::vector<std::string> entries;
    for (std::string entry; std::getline(in, entry, '\0');) entries.push_back(entry);
    return entries;
}

struct ProcessState {
    char state = 0;  // 0: no such process
    pid_t parent = -1;
};

// Searching from the right copes with odd names: "42 (a) b) S 7" yields state S and parent 7. A
// stat file that cannot be read leaves the defaults, state 0 and parent -1.
ProcessState processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const auto end = stat.rfind(')');
    if (end == std::string::npos) return {};
    std::istringstream fields(stat.substr(end + 1));
    ProcessState process;
    fields >> process.state >> process.parent;
    return process;
}

// `name` includes the "=", so a longer variable name with the same beginning does not match:
// "HOME=" finds "HOME=/x" and returns "/x".
std::optional<std::string> environmentValue(const std::vector<std::string>& environment,
                                            std::string_view name) {
    for (const auto& entry : environment) {
        if (entry.starts_with(name)) return entry.substr(name.size());
    }
    return std::nullopt;
}

// A daemon of an earlier test process whose test is gone: its parent is no longer the owner
// it names (daemons started before owners were named count as lost once adopted by init).
// Only daemons in a test's own runtime folder are looked at.
void removeStaleDaemons() {
    // Must agree with the pattern TempDir gives to mkdtemp, or no leftover daemon would be
    // recognised.
    const std::string testFolders = (fs::temp_directory_path() / "quillmarrow-test-").string();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names are processes; the check also keeps stoi from throwing on entries
        // such as "self".
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        const pid_t pid = std::stoi(name);
        const auto command = procEntries(pid, "cmdline");
        if (command.empty() || fs::path(command[0]).filename() != "pulseaudio") continue;
        const auto environment = procEntries(pid, "environ");
        const auto runtime = environmentValue(environment, kRuntimeVariable);
        if (!runtime || !runtime->starts_with(testFolders)) continue;
        const auto owner = environmentValue(environment, kOwnerVariable);
        const pid_t parent = processState(pid).parent;
        // A daemon that names owner 500 is kept while its parent is 500 and is lost once another
        // process has adopted it.
        const bool lost = owner ? std::to_string(parent) != *owner : parent == 1;
        if (!lost) continue;
        ::kill(pid, SIGKILL);
        // The daemon is not a child of this process, so waitpid cannot wait for it; /proc is
        // polled instead, for at most two seconds, before its folder is removed.
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (!hasEnded(pid) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fs::remove_all(*runtime, error);
    }
}

}  // namespace

bool hasEnded(pid_t pid) {
    const char state = processState(pid).state;
    return state == 0 || state == 'Z';
}

PulseAudioServer::PulseAudioServer() {
    // Set before start, whose readiness check reaches the daemon through this string. The path
    // must equal `socket` there.
    server_ = "unix:" + dir_.path().string() + "/native";
    removeStaleDaemons();
    start();
}

// Expects pid_ and ready_ as the constructor and kill leave them. Without a program, after a
// failed fork or when the daemon exits early, ready_ stays false and no child remains. After a
// time-out ready_ is false too, but pid_ stays set so that kill or the destructor can still end
// the child.
void PulseAudioServer::start() {
    const std::string program = programPath("pulseaudio");
    if (program.empty()) return;
    const std::string runtime = dir_.path().string();
    const std::string socket = runtime + "/native";
    constexpr std::array<std::string_view, 4> privateFolders = {
        kRuntimeVariable, "PULSE_RUNTIME_PATH=", "PULSE_STATE_PATH=", "HOME="};
    // Inherited values of these variables are dropped before the private ones are added, since two
    // entries of one name would leave it open which one the daemon reads.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (!variable.starts_with(kOwnerVariable) &&
            std::none_of(privateFolders.begin(), privateFolders.end(),
                         [&](std::string_view name) { return variable.starts_with(name); })) {
            environment.emplace_back(variable);
        }
    }
    for (std::string_view name : privateFolders) environment.push_back(std::string(name) + runtime);
    environment.push_back(std::string(kOwnerVariable) + std::to_string(::getpid()));
    // "-n" skips the default startup script, so just the modules named here are loaded at startup.
    // "--daemonize=no" keeps the daemon in the forked process, which makes pid_ the right target
    // for signals and waitpid; the idle time of -1 keeps it up without clients.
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
    // Built before the fork because the child may not allocate memory. The pointers refer into
    // `arguments` and `environment`, which must not change from here on.
    std::vector<char*> argv, envp;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const auto& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec: the test may run other threads.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the test died before the line above
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid_ < 0) return;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
        int status = 0;
        // The daemon, or a child whose exec failed, has already ended and is reaped by this call.
        // Clearing pid_ keeps later signals from hitting a process that reuses the number.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        // The socket file alone proves nothing after a restart, as the killed daemon may have left
        // it; an answer from pactl does. Testing the file first saves running pactl too early.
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

// Waits for the child after SIGKILL, so no zombie remains and restart can go straight on. Does no
// harm when nothing runs.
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
        // Quoted for the property list, for the module's arguments and for the shell, so that a
        // description may hold spaces.
        const std::string word = "sink_properties=\"device.description='" + description + "'\"";
        // The description My Sink gives the word sink_properties="device.description='My Sink'".
        // Each single quote in it becomes '\'' inside the outer single quotes, so the shell hands
        // the word on unchanged.
        std::string quoted = "'";
        for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        arguments += " " + quoted + "'";
    }
    const std::string output = pactl(arguments);
    // pactl prints the new module's index, so "12" and a line end become 12. Output that does not
    // begin with a number makes stoi throw and ends as -1.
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
