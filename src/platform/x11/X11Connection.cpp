/*
 * Opens a connection to an X display and wraps the requests made over it. open connects, finds the
 * screen and queries the extensions before it hands the object out, so the has... flags are
 * settled when a caller first sees them. Requests wait for the server's reply, and a failed one
 * gives an empty result, not an error; atoms are remembered by name to save repeated round trips.
 */
#include "platform/x11/X11Connection.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace qm {

tl::expected<std::unique_ptr<X11Connection>, std::string> X11Connection::open(
    const std::string& displayName) {
    // Given null, xcb reads DISPLAY itself; `shown` serves the checks and messages here.
    const char* name = displayName.empty() ? nullptr : displayName.c_str();
    const std::string shown =
        name ? displayName : (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    if (!name && shown.empty()) {
        return tl::unexpected(std::string("No X11 display is set (DISPLAY is empty)."));
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(name, &screenNumber);
    // xcb_connect does not return null on failure but a connection in an error state, which must
    // still be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return tl::unexpected("Cannot connect to the X display \"" + shown + "\".");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The display ":0.1" gives screen number 1, so the iterator steps once. If it runs out first,
    // rem is 0.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return tl::unexpected("The X display \"" + shown + "\" has no screen.");
    }
    // From here the object owns the connection and its destructor disconnects it.
    auto result = std::unique_ptr<X11Connection>(new X11Connection(connection, screens.data));
    result->queryExtensions();
    return result;
}

X11Connection::X11Connection(xcb_connection_t* connection, xcb_screen_t* screen)
    : connection_(connection), screen_(screen) {}

// screen_ points into the connection's setup data and is invalid after this.
X11Connection::~X11Connection() { xcb_disconnect(connection_); }

void X11Connection::queryExtensions() {
    // Checked before each version query, because a request for an extension the server lacks makes
    // xcb shut down the whole connection.
    auto present = [this](xcb_extension_t* extension) {
        const auto* data = xcb_get_extension_data(connection_, extension);
        return data && data->present;
    };
    if (present(&xcb_shm_id)) {
        auto reply = xcbReply(
            xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr));
        hasShm_ = reply != nullptr;
    }
    if (present(&xcb_composite_id)) {
        auto reply = xcbReply(xcb_composite_query_version_reply(
            connection_, xcb_composite_query_version(connection_, 0, 2), nullptr));
        // Window pixmaps can be named from version 0.2 on: 0.4 and 1.0 pass, 0.1 does not.
        hasComposite_ = reply && (reply->major_version > 0 || reply->minor_version >= 2);
    }
    if (present(&xcb_xfixes_id)) {
        auto reply = xcbReply(xcb_xfixes_query_version_reply(
            connection_, xcb_xfixes_query_version(connection_, 4, 0), nullptr));
        hasXfixes_ = reply && reply->major_version >= 1;
    }
    if (present(&xcb_randr_id)) {
        auto reply = xcbReply(xcb_randr_query_version_reply(
            connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
        // RandR has monitor objects from version 1.5 on, so 1.4 leaves this false.
        hasRandrMonitors_ = reply && (reply->major_version > 1 || reply->minor_version >= 5);
    }
}

xcb_atom_t X11Connection::atom(const char* name) {
    if (auto known = atoms_.find(name); known != atoms_.end()) return known->second;
    auto reply = xcbReply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr));
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failed lookup is stored too, so later calls for that name return XCB_ATOM_NONE without
    // asking again.
    atoms_.emplace(name, atom);
    return atom;
}

std::vector<std::uint32_t> X11Connection::cardinals(xcb_window_t window, xcb_atom_t property,
                                                    xcb_atom_t type) {
    auto reply = xcbReply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1 << 16),
        nullptr));
    // An unset property comes back with type none and format 0, and fails here. The length asked
    // for above counts 4-byte units, so at most 65536 values are read.
    if (!reply || reply->format != 32 || reply->type != type) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes give 3 values. They are copied out before the reply is
    // freed.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

std::optional<std::string> X11Connection::text(xcb_window_t window, xcb_atom_t property,
                                               xcb_atom_t type) {
    auto reply = xcbReply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1 << 14),
        nullptr));
    if (!reply || reply->type != type || reply->format != 8) return std::nullopt;
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    // The bytes have no terminating zero, so the length must be passed. At most 64 KiB are read.
    return std::string(bytes, std::size_t(xcb_get_property_value_length(reply.get())));
}

}  // namespace qm
