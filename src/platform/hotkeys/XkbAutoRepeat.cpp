/*
 * Negotiates XKB on the connection and then sets one per-client flag, so other clients keep their
 * own repeat behaviour. A failure is only logged, and the caller carries on.
 */
#include "platform/hotkeys/XkbAutoRepeat.h"

// The XKB header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "base/Log.h"
#include "platform/x11/X11Connection.h"

namespace qm {

void enableDetectableAutoRepeat(xcb_connection_t* c) {
    // XKB requires this request before its others on a connection.
    auto used = xcbReply(xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!used || !used->supported) {
        qCWarning(lcPlatform) << "The X server has no XKB: a held hot key may fire repeatedly.";
        return;
    }
    constexpr auto kFlag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    // The first kFlag selects the bit to change, the second is its new value; the reply shows
    // whether it took.
    auto flags = xcbReply(xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, kFlag, kFlag, 0, 0, 0), nullptr));
    if (!flags || !(flags->value & kFlag)) {
        qCWarning(lcPlatform) << "The X server refused detectable auto-repeat: a held hot key may "
                                 "fire repeatedly.";
    }
}

}  // namespace qm
