#pragma once

#include <cstdint>
#include <optional>

namespace qm {

// The X keysym of a virtual key code (the ANSI layout's key positions that bindings store):
// letters, digits, punctuation, F1-F20, Space, Return, Tab, Escape, Delete, Forward Delete, the
// arrows, Home, End, Page Up and Page Down. Nullopt for any other code.
std::optional<std::uint32_t> keysymForVirtualKey(std::uint32_t keyCode);
// The inverse: the virtual key code of one of those keysyms, nullopt for any other.
std::optional<std::uint32_t> virtualKeyForKeysym(std::uint32_t keysym);

}  // namespace qm
