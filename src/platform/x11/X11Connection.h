#pragma once

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <vector>

namespace qm {

// One connection to an X server, with the extensions that screen capture uses looked up. Screen
// capture and the global hot keys each open their own. Used from one thread at a time.
class X11Connection {
  public:
    // An empty name means the DISPLAY environment variable. The error is the operator's message.
    static tl::expected<std::unique_ptr<X11Connection>, std::string> open(
        const std::string& displayName);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    bool isBroken() const { return xcb_connection_has_error(connection_) != 0; }

    bool hasShm() const { return hasShm_; }
    bool hasComposite() const { return hasComposite_; }
    bool hasXfixes() const { return hasXfixes_; }
    bool hasRandrMonitors() const { return hasRandrMonitors_; }

    xcb_atom_t atom(const char* name);
    // A property's raw 32-bit values, empty when it is not set.
    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    std::optional<std::string> text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

  private:
    X11Connection(xcb_connection_t* connection, xcb_screen_t* screen);
    void queryExtensions();

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
    std::map<std::string, xcb_atom_t> atoms_;
    bool hasShm_ = false;
    bool hasComposite_ = false;
    bool hasXfixes_ = false;
    bool hasRandrMonitors_ = false;
};

// Owns one xcb reply or error.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&free)>;

template <typename T>
XcbReply<T> xcbReply(T* reply) {
    return XcbReply<T>(reply, &free);
}

}  // namespace qm
