#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/JsonCoding.h"

namespace qm {

// A tile's global key combination: the virtual key code of the key, the modifier mask (see
// control/hotkeys/HotkeyModifiers.h) and the text shown for it, built when it was recorded.
struct HotkeyBinding {
    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;
    std::string display;
    bool operator==(const HotkeyBinding&) const = default;
};

void to_json(Json& j, const HotkeyBinding& binding);
void from_json(const Json& j, HotkeyBinding& binding);

}  // namespace qm

template <>
struct std::hash<qm::HotkeyBinding> {
    std::size_t operator()(const qm::HotkeyBinding& binding) const noexcept;
};
