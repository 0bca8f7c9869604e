#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

// A loopback peer for an RTSP client: accepts one connection at a time (a new one replaces
// the old), records every request (up to its blank line) and sends what the test tells it.
class ScriptedRtspServer {
  public:
    ScriptedRtspServer();
    ~ScriptedRtspServer();
    ScriptedRtspServer(const ScriptedRtspServer&) = delete;
    ScriptedRtspServer& operator=(const ScriptedRtspServer&) = delete;

    int port() const { return port_; }
    // "rtsp://" + userInfo + "127.0.0.1:<port>" + path.
    std::string url(const std::string& userInfo = "", const std::string& path = "/cam") const;

    // The request at `index` (counted over all connections), waiting for it a bounded time.
    std::optional<std::string> request(std::size_t index,
                                       std::chrono::milliseconds limit = std::chrono::seconds(5));
    std::size_t requestCount();
    std::size_t connectionCount();
    // Waits until the current connection was closed by the client.
    bool waitForClientClose(std::chrono::milliseconds limit = std::chrono::seconds(5));

    // Sends bytes on the current connection.
    void send(const std::string& bytes);
    // Closes the current connection, as a camera that goes away.
    void dropConnection();

  private:
    void run();
    void closeClient();  // lock_ held

    int listener_ = -1;
    int port_ = 0;
    int wakeFds_[2] = {-1, -1};
    std::mutex lock_;
    std::condition_variable changed_;
    int client_ = -1;                    // guarded by lock_
    bool clientClosed_ = false;          // guarded by lock_
    std::string pendingBytes_;           // guarded by lock_
    std::vector<std::string> requests_;  // guarded by lock_
    std::size_t connections_ = 0;        // guarded by lock_
    bool stopping_ = false;              // guarded by lock_
    std::thread thread_;
};

}  // namespace qm::test
