#pragma once

#include <xcb/xcb.h>

namespace qm {

// What the floating windows need of the X server beyond what Qt offers. Each call works on the
// given connection (Qt's own, for the program's windows) and flushes it.

// Whether a compositing manager runs on the screen of `window`: the owner of the selection
// "_NET_WM_CM_S<screen>". Without one, transparent pixels of an ARGB window show black.
bool compositingManagerRunning(xcb_connection_t* connection, xcb_window_t window);

// The child of the root that holds `window`: the window manager's frame when there is one, else
// the window itself. `window` when the server does not answer.
xcb_window_t topLevelWindowOf(xcb_connection_t* connection, xcb_window_t window);

// Puts the top-level window that holds `window` above every sibling, override-redirect windows
// included. Qt's raise() leaves a managed window below an override-redirect one.
void restackAboveSiblings(xcb_connection_t* connection, xcb_window_t window);

}  // namespace qm
