#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <vector>

#include "platform/capture/ShareableContent.h"

namespace qm {

class X11Connection;

// Reads what can be captured from an X server: RandR monitors as displays, and the window
// manager's client list (_NET_CLIENT_LIST with _NET_WM_NAME and _NET_WM_PID) as windows and
// their applications.
class X11ContentLister {
  public:
    explicit X11ContentLister(X11Connection& connection) : x_(connection) {}

    ShareableContent content(bool onScreenWindowsOnly);
    std::vector<CaptureDisplay> displays();
    // The client windows from bottom to top of the stacking order.
    std::vector<xcb_window_t> clientWindowsBottomToTop();
    std::optional<CaptureWindow> describeWindow(xcb_window_t window);
    std::optional<CaptureApplication> applicationOf(xcb_window_t window);

  private:
    X11Connection& x_;
};

}  // namespace qm
