/*
 * Acts as a small X client that also plays the window manager's part for tests. Each change to a
 * window goes out as an xcb request, is mirrored in a bottom-to-top list where stacking or
 * existence changes, and is published on the root window. The public operations that change
 * something end with a round trip, so a caller can look at the server's state as soon as they
 * return. The connection must have succeeded before any of them is used, since they read the
 * screen.
 */
#include "X11TestWindows.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qm::test {

X11TestWindows::X11TestWindows(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns an object even on failure, which the destructor must still disconnect;
    // screen_ stays null and isConnected() reports false.
    if (xcb_connection_has_error(connection_)) return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
}

X11TestWindows::~X11TestWindows() { xcb_disconnect(connection_); }

bool X11TestWindows::isConnected() const {
    return screen_ != nullptr && !xcb_connection_has_error(connection_);
}

xcb_atom_t X11TestWindows::atom(const char* name) {
    // The request creates the atom if it does not exist yet. This waits for the reply, which xcb
    // allocates and the caller frees; a missing reply gives XCB_ATOM_NONE.
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

xcb_window_t X11TestWindows::create(const Options& options) {
    const xcb_window_t window = xcb_generate_id(connection_);
    // The values must follow the order of the mask bits, lowest first: back pixel, then
    // override-redirect.
    const std::uint32_t values[] = {options.rgb, 1};  // background pixel, override-redirect
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root,
                      std::int16_t(options.x), std::int16_t(options.y),
                      std::uint16_t(options.width), std::uint16_t(options.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (options.title) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                            atom("UTF8_STRING"), 8, std::uint32_t(options.title->size()),
                            options.title->data());
    }
    const std::uint32_t pid = options.pid.value_or(std::uint32_t(::getpid()));
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    // WM_CLASS holds two NUL-terminated strings, instance and class, so "qmtest" becomes 14 bytes.
    const std::string wmClass = options.wmClass + '\0' + options.wmClass + '\0';
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, std::uint32_t(wmClass.size()), wmClass.data());
    xcb_map_window(connection_, window);
    windows_.push_back(window);
    publishClientList();
    sync();
    return window;
}

void X11TestWindows::destroy(xcb_window_t window) {
    xcb_destroy_window(connection_, window);
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    publishClientList();
    sync();
}

void X11TestWindows::raise(xcb_window_t window) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Moving the entry to the end keeps the list bottom to top, matching the restack just
    // requested.
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    windows_.push_back(window);
    publishClientList();
    sync();
}

void X11TestWindows::resize(xcb_window_t window, int width, int height) {
    const std::uint32_t size[] = {std::uint32_t(width), std::uint32_t(height)};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size);
    sync();
}

void X11TestWindows::movePointer(int x, int y) {
    // With no source window the move is unconditional, and the coordinates count from the root's
    // origin.
    xcb_warp_pointer(connection_, XCB_WINDOW_NONE, screen_->root, 0, 0, 0, 0, std::int16_t(x),
                     std::int16_t(y));
    sync();
}

void X11TestWindows::requestClose(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask sends the event to the client that created the window, whatever events
    // it selected.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    sync();
}

bool X11TestWindows::isViewable(xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr);
    // A destroyed window brings an error instead of a reply, so the null check is what turns it
    // into false.
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

void X11TestWindows::publishClientList() {
    for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"}) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screen_->root, atom(name),
                            XCB_ATOM_WINDOW, 32, std::uint32_t(windows_.size()), windows_.data());
    }
}

void X11TestWindows::sync() {
    // The server handles one connection's requests in order, so a reply to this cheap query means
    // the earlier ones are done.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace qm::test
