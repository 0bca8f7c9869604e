/*
 * Polls an X server for the pointer over a connection of its own and reports changes of position.
 * Starting it arms a timer whose ticks compare the new position with the last one reported. A
 * failed connection leaves the object inert, with no timer and empty answers.
 */
#include "platform/capture/X11PointerMonitor.h"

#include "platform/capture/X11ContentLister.h"
#include "platform/x11/X11Connection.h"

namespace qm {

X11PointerMonitor::X11PointerMonitor(const std::string& displayName, MainQueue& mainQueue,
                                     const HostClock& clock, double frameRate)
    : timer_(mainQueue, clock), interval_(1.0 / frameRate) {
    if (auto opened = X11Connection::open(displayName)) x_ = std::move(*opened);
}

// The tick captures `this`, so it is stopped before the members it uses are destroyed.
X11PointerMonitor::~X11PointerMonitor() { timer_.stop(); }

void X11PointerMonitor::start(std::function<void()> moved) {
    moved_ = std::move(moved);
    if (x_) timer_.start(interval_, [this] { poll(); });
}

void X11PointerMonitor::poll() {
    const auto position = pointerPosition();
    // `last_` starts empty, so the first position read counts as a move; a failed read keeps the
    // old value.
    if (!position || position == last_) return;
    last_ = position;
    if (moved_) moved_();
}

std::optional<Point> X11PointerMonitor::pointerPosition() const {
    if (!x_ || x_->isBroken()) return std::nullopt;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(x_->get(), xcb_query_pointer(x_->get(), x_->root()), nullptr);
    if (!reply) return std::nullopt;
    // Coordinates are relative to the root the pointer is on, so those from another screen are
    // dropped.
    const std::optional<Point> position =
        reply->same_screen ? std::optional<Point>({double(reply->root_x), double(reply->root_y)})
                           : std::nullopt;
    free(reply);
    return position;
}

std::optional<Rect> X11PointerMonitor::displayFrame(std::uint32_t displayID) const {
    if (!x_ || x_->isBroken()) return std::nullopt;
    for (const auto& display : X11ContentLister(*x_).displays()) {
        if (display.displayID == displayID)
            return Rect{{double(display.x), double(display.y)},
                        {double(display.width), double(display.height)}};
    }
    return std::nullopt;
}

}  // namespace qm
