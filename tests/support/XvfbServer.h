#pragma once

#include <sys/types.h>

#include <string>

namespace qm::test {

// A private Xvfb for one test: `Xvfb -displayfd` picks a free display number, the screen is
// 1920x1080 at depth 24, no TCP. Started in the constructor with a bounded wait, stopped in the
// destructor. Xvfb runs no window manager: tests that need one's properties set them.
class XvfbServer {
  public:
    explicit XvfbServer(const std::string& screen = "1920x1080x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool isRunning() const { return !display_.empty(); }
    // ":N", for clients and DISPLAY.
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace qm::test
