#pragma once

#include <mutex>
#include <string>
#include <thread>

namespace qm::test {

// A loopback TCP proxy in front of `targetPort`: each connection it accepts is forwarded to the
// target, and the bytes of both directions are kept, so a test sees what a client sent and
// what the server answered. A connection whose target refuses is closed at once.
class RecordingTcpProxy {
  public:
    explicit RecordingTcpProxy(int targetPort);
    ~RecordingTcpProxy();
    RecordingTcpProxy(const RecordingTcpProxy&) = delete;
    RecordingTcpProxy& operator=(const RecordingTcpProxy&) = delete;

    int port() const { return port_; }
    std::string sentByClients();
    std::string sentByServer();
    int connections();

  private:
    void run();

    int targetPort_;
    int listener_ = -1;
    int port_ = 0;
    int wakeFds_[2] = {-1, -1};
    std::mutex lock_;
    std::string fromClients_;  // guarded by lock_
    std::string fromServer_;   // guarded by lock_
    int connections_ = 0;      // guarded by lock_
    std::thread thread_;
};

}  // namespace qm::test
