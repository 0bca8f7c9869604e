#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qm {

// Names of the function keys F1-F20 by virtual key code (key-capture fields accept these alone).
const std::map<std::uint32_t, std::string>& functionKeyNames();
// The function keys and Space, Return, Escape, Delete, Tab and the four arrows.
const std::map<std::uint32_t, std::string>& hotkeyKeyNames();

// The text shown for a binding: "⌃", "⌥", "⇧", "⌘" for the modifier flags that are set, in that
// order, then the key's name, else `characters` upper-cased, else "?" when there are none.
std::string hotkeyDisplayString(std::uint16_t keyCode, std::uint64_t modifierFlags,
                                const std::optional<std::string>& characters);

}  // namespace qm
