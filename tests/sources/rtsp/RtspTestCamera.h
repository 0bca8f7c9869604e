#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qm::test {

// The gst-rtsp-server test camera as a child process on a loopback port. `stop` kills it (a
// camera that goes away); `start` brings it back on the same port. Every wait is bounded.
class RtspTestCamera {
  public:
    // Extra arguments of the camera program ("--stap", "--mtu", "400", "--auth", ...).
    explicit RtspTestCamera(std::vector<std::string> arguments = {});
    ~RtspTestCamera();
    RtspTestCamera(const RtspTestCamera&) = delete;
    RtspTestCamera& operator=(const RtspTestCamera&) = delete;

    // Whether the camera program and the GStreamer elements it needs are installed.
    static bool available();
    bool start(double timeoutSeconds = 15);
    void stop();

    int port() const { return port_; }
    // "rtsp://" + userInfo + "127.0.0.1:<port>/cam".
    std::string url(const std::string& userInfo = "") const;

  private:
    std::vector<std::string> arguments_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace qm::test
