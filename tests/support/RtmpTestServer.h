#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "TempDir.h"

namespace qm::test {

// A private nginx with the RTMP module for one test, on free loopback ports, its config, logs
// and pid file in a temporary prefix. With a certificate and key it also offers RTMPS: a TLS
// listener of the stream module that forwards to the RTMP port. `stop` kills the server (as a
// lost server would vanish) and `start` brings it back on the same ports. Every wait is bounded.
class RtmpTestServer {
  public:
    struct Tls {
        std::filesystem::path certificate;
        std::filesystem::path privateKey;
    };

    RtmpTestServer();
    explicit RtmpTestServer(Tls tls);
    ~RtmpTestServer();
    RtmpTestServer(const RtmpTestServer&) = delete;
    RtmpTestServer& operator=(const RtmpTestServer&) = delete;

    // Before `start`: the server also writes every stream published to it, from its first byte,
    // to `recording(name)` (FLV, rewritten when the name publishes again).
    void recordStreams() { record_ = true; }
    std::filesystem::path recording(const std::string& streamName) const;

    // Returns whether the server accepts connections within `timeoutSeconds`.
    bool start(double timeoutSeconds = 10);
    void stop();
    bool isRunning() const { return pid_ > 0; }
    // Stops and resumes the process (SIGSTOP, SIGCONT): a server that hangs with its sockets open.
    void freeze();
    void thaw();

    int rtmpPort() const { return rtmpPort_; }
    int tlsPort() const { return tlsPort_; }
    // "rtmp://127.0.0.1:<port>/live" and "rtmps://localhost:<port>/live".
    std::string rtmpURL() const;
    std::string rtmpsURL() const;
    // What nginx wrote to its standard error.
    std::string log() const;

  private:
    void writeConfig() const;

    TempDir prefix_;
    bool tls_ = false;
    bool record_ = false;
    Tls tlsFiles_;
    int rtmpPort_ = 0;
    int tlsPort_ = 0;
    pid_t pid_ = -1;
};

// A loopback TCP port that was free a moment ago.
int freeLoopbackPort();
// True when something accepts TCP connections on 127.0.0.1:`port` within `timeoutSeconds`.
bool waitForLoopbackPort(int port, double timeoutSeconds);

}  // namespace qm::test
