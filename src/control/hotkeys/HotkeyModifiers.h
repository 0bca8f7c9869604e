#pragma once

#include <cstdint>

namespace qm {

// Modifier flags of a key event as key-capture fields record them (bits 17 to 20).
inline constexpr std::uint64_t kShiftModifierFlag = 1ull << 17;
inline constexpr std::uint64_t kControlModifierFlag = 1ull << 18;
inline constexpr std::uint64_t kOptionModifierFlag = 1ull << 19;
inline constexpr std::uint64_t kCommandModifierFlag = 1ull << 20;

// The modifier mask a binding stores (see platform/hotkeys/GlobalKeyGrabber.h) for the flags;
// other flags (Caps Lock, function, numeric pad) are ignored.
std::uint32_t carbonModifiers(std::uint64_t modifierFlags);

}  // namespace qm
