/*
 * Translates event flags to the stored mask one bit at a time: Shift with Command gives
 * kShiftKeyMask | kCommandKeyMask, and no known flag gives 0.
 */
#include "control/hotkeys/HotkeyModifiers.h"

#include "platform/hotkeys/GlobalKeyGrabber.h"

namespace qm {

std::uint32_t carbonModifiers(std::uint64_t modifierFlags) {
    std::uint32_t mask = 0;
    if (modifierFlags & kCommandModifierFlag) mask |= kCommandKeyMask;
    if (modifierFlags & kShiftModifierFlag) mask |= kShiftKeyMask;
    if (modifierFlags & kOptionModifierFlag) mask |= kOptionKeyMask;
    if (modifierFlags & kControlModifierFlag) mask |= kControlKeyMask;
    return mask;
}

}  // namespace qm
