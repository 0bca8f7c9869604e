#pragma once

#include <xcb/xcb.h>

namespace qm {

// Qt's own connection to the X server, or null when the program does not run on X11 (the
// offscreen platform of the tests, Wayland).
xcb_connection_t* qtX11Connection();

}  // namespace qm
