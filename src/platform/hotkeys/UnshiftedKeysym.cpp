/*
 * Looks up a key code in a symbol table built for this one call, so nothing is kept between calls.
 */
#include "platform/hotkeys/UnshiftedKeysym.h"

#include <xcb/xcb_keysyms.h>

#include <memory>

namespace qm {

std::optional<std::uint32_t> unshiftedKeysym(xcb_connection_t* connection, std::uint8_t keycode) {
    if (!connection) return std::nullopt;
    const std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
    if (!symbols) return std::nullopt;
    // Column 0 is the key's symbol with no modifier down.
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols.get(), keycode, 0);
    if (keysym == XCB_NO_SYMBOL) return std::nullopt;
    return keysym;
}

}  // namespace qm
