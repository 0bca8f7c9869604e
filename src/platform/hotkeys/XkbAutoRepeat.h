#pragma once

#include <xcb/xcb.h>

namespace qm {

// Asks the server to report a held key as repeated presses without releases between them, so a
// held hot key can be told from one pressed again. Logs when the server cannot.
void enableDetectableAutoRepeat(xcb_connection_t* connection);

}  // namespace qm
