#pragma once

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace qm {

// The keysym at the first level of an X key code (a letter's lower case, a digit rather than
// its shifted sign), as the keyboard map of `connection` has it; nullopt when the key has none.
std::optional<std::uint32_t> unshiftedKeysym(xcb_connection_t* connection, std::uint8_t keycode);

}  // namespace qm
