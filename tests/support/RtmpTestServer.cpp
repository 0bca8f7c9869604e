/*
 * Writes an nginx config into a temporary prefix, forks nginx on it and waits until its loopback
 * ports accept connections. The ports are picked once, at construction, so the URLs stay the same
 * across stop and start. A positive pid_ means there is a child to signal and reap: start then
 * returns at once, while stop, freeze and thaw do nothing without one. Recording is part of the
 * config that start writes, so it must be asked for beforehand.
 */
#include "RtmpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace qm::test {

namespace {

constexpr const char* kModules = "/usr/lib/nginx/modules/";

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back. Returns 0 on
// failure, and start refuses to run with that value.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// Each try uses a new socket, because one whose connect failed cannot be relied on for another. A
// time-out of zero returns false without a try.
bool waitForLoopbackPort(int port, double timeoutSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(port);
        const bool connected =
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (connected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

RtmpTestServer::RtmpTestServer() : rtmpPort_(freeLoopbackPort()) {}

RtmpTestServer::RtmpTestServer(Tls tls)
    : tls_(true),
      tlsFiles_(std::move(tls)),
      rtmpPort_(freeLoopbackPort()),
      tlsPort_(freeLoopbackPort()) {}

RtmpTestServer::~RtmpTestServer() { stop(); }

std::string RtmpTestServer::rtmpURL() const {
    return "rtmp://127.0.0.1:" + std::to_string(rtmpPort_) + "/live";
}

std::string RtmpTestServer::rtmpsURL() const {
    return "rtmps://localhost:" + std::to_string(tlsPort_) + "/live";
}

std::filesystem::path RtmpTestServer::recording(const std::string& streamName) const {
    return prefix_ / "recordings" / (streamName + ".flv");
}

void RtmpTestServer::writeConfig() const {
    std::ofstream config(prefix_ / "nginx.conf");
    // Without a daemon or master process, nginx stays in the one process that was forked, so the
    // signals sent to pid_ stop, freeze or kill the whole server.
    config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
           << "pid " << (prefix_ / "nginx.pid").string() << ";\n"
           << "error_log stderr info;\n"
           << "load_module " << kModules << "ngx_rtmp_module.so;\n";
    if (tls_) config << "load_module " << kModules << "ngx_stream_module.so;\n";
    // The rtmp, server and application blocks stay open here; the three braces after the recording
    // directives close them.
    config << "events { worker_connections 64; }\n"
           << "rtmp { server { listen 127.0.0.1:" << rtmpPort_ << "; chunk_size 4096;\n"
           << "  application live { live on; ";
    if (record_) {
        const auto folder = prefix_ / "recordings";
        std::filesystem::create_directories(folder);
        // nginx may write as an unprivileged user.
        std::filesystem::permissions(folder, std::filesystem::perms::all);
        // With record_unique off the file is named after the stream alone, which is the name
        // `recording` builds: stream "a" goes to recordings/a.flv.
        config << "record all; record_path " << folder.string() << "; record_unique off; ";
    } else {
        config << "record off; ";
    }
    config << "} } }\n";
    if (tls_) {
        config << "stream { server { listen 127.0.0.1:" << tlsPort_ << " ssl;\n"
               << "  ssl_certificate " << tlsFiles_.certificate.string() << ";\n"
               << "  ssl_certificate_key " << tlsFiles_.privateKey.string() << ";\n"
               << "  proxy_pass 127.0.0.1:" << rtmpPort_ << "; } }\n";
    }
}

// Calling it while the server runs returns true and leaves the config as it is. After a failure no
// child remains, so it can be called again.
bool RtmpTestServer::start(double timeoutSeconds) {
    if (pid_ > 0) return true;
    if (rtmpPort_ == 0 || (tls_ && tlsPort_ == 0)) return false;
    writeConfig();
    // Both strings are made before the fork, so the child need not allocate. nginx looks up the
    // relative name "nginx.conf" under this prefix.
    const std::string prefix = prefix_.path().string() + "/";
    const std::string logPath = (prefix_ / "nginx.log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Appending keeps the output of earlier runs, so after a restart `log` returns that of all
        // runs together.
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        ::execlp("nginx", "nginx", "-p", prefix.c_str(), "-c", "nginx.conf", "-e", "stderr",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) return false;
    // The ports are waited for in turn, each with its own time-out. A child that could not run
    // nginx exits with 127 and shows up here as a port that does not open.
    const bool up = waitForLoopbackPort(rtmpPort_, timeoutSeconds) &&
                    (!tls_ || waitForLoopbackPort(tlsPort_, timeoutSeconds));
    if (!up) stop();
    return up;
}

// SIGKILL also ends a frozen process, so no thaw is needed first. The wait reaps the child before
// start may use the ports again.
void RtmpTestServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void RtmpTestServer::freeze() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void RtmpTestServer::thaw() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

// Empty when the log file does not exist, as before the first start.
std::string RtmpTestServer::log() const {
    std::ifstream in(prefix_ / "nginx.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qm::test
