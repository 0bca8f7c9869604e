/*
 * Asks the X server about a window's screen and ancestors and raises windows, keeping nothing
 * between calls. A failed query counts as no compositing manager, or as no known ancestor.
 */
#include "platform/x11/X11WindowStacking.h"

#include <string>

#include "platform/x11/X11Connection.h"

namespace qm {
namespace {

// The index of the screen whose root is `root`, 0 when none matches.
int screenNumberOf(xcb_connection_t* connection, xcb_window_t root) {
    int number = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it), ++number) {
        if (it.data->root == root) return number;
    }
    return 0;
}

}  // namespace

bool compositingManagerRunning(xcb_connection_t* connection, xcb_window_t window) {
    auto tree =
        xcbReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree) return false;
    // A compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for screen 0,
    // so an owner means that one is running.
    const std::string name =
        "_NET_WM_CM_S" + std::to_string(screenNumberOf(connection, tree->root));
    auto atom = xcbReply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.c_str()),
        nullptr));
    if (!atom) return false;
    auto owner = xcbReply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

xcb_window_t topLevelWindowOf(xcb_connection_t* connection, xcb_window_t window) {
    xcb_window_t current = window;
    // Bounds the number of round trips; each level costs one.
    for (int depth = 0; depth < 64; ++depth) {
        auto tree = xcbReply(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr));
        // If a query fails midway, the caller's own window is returned, not an ancestor halfway
        // up.
        if (!tree) return window;
        // For a window inside a frame on the root, this returns the frame. The root itself has no
        // parent.
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return current;
        current = tree->parent;
    }
    return current;
}

void restackAboveSiblings(xcb_connection_t* connection, xcb_window_t window) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // Stacking order holds among siblings only, so the top-level ancestor is raised. With no
    // sibling named, it goes above them all.
    xcb_configure_window(connection, topLevelWindowOf(connection, window),
                         XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // The request has no reply to wait for and would otherwise stay in xcb's buffer.
    xcb_flush(connection);
}

}  // namespace qm
