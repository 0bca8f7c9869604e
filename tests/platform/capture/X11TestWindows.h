#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// A plain X client that makes solid-colour top-level windows and sets the properties a window
// manager would (_NET_CLIENT_LIST on the root, _NET_WM_NAME, _NET_WM_PID, WM_CLASS), for tests
// against a private Xvfb. The server paints each window's background itself, so the pixels
// stay correct without an event loop.
class X11TestWindows {
  public:
    explicit X11TestWindows(const std::string& display);
    ~X11TestWindows();
    X11TestWindows(const X11TestWindows&) = delete;
    X11TestWindows& operator=(const X11TestWindows&) = delete;

    bool isConnected() const;

    struct Options {
        int x = 0, y = 0, width = 100, height = 100;
        std::uint32_t rgb = 0xff0000;
        std::optional<std::string> title;
        std::optional<std::uint32_t> pid;  // defaults to this process
        std::string wmClass = "qmtest";
    };
    // Creates, maps and lists the window in _NET_CLIENT_LIST (on top of the stack).
    xcb_window_t create(const Options& options);
    void destroy(xcb_window_t window);
    void raise(xcb_window_t window);
    void resize(xcb_window_t window, int width, int height);
    // Moves the pointer to a desktop position.
    void movePointer(int x, int y);
    // Asks a client's window to close, as a window manager's close button does
    // (WM_PROTOCOLS / WM_DELETE_WINDOW).
    void requestClose(xcb_window_t window);
    // Whether the window is mapped and viewable; false when it is gone.
    bool isViewable(xcb_window_t window);
    // Waits until the server has handled every request sent so far.
    void sync();

  private:
    void publishClientList();
    xcb_atom_t atom(const char* name);

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::vector<xcb_window_t> windows_;  // bottom to top
};

}  // namespace qm::test
