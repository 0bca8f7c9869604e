#pragma once

#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>
#include <optional>

#include "control/deck/HotkeyBinding.h"
#include "platform/hotkeys/GlobalKeyGrabber.h"

namespace qm {

// What became of a key pressed while recording a hot key.
enum class CaptureVerdict {
    accepted,
    needsModifier,  // no Ctrl, Alt, Shift or Super, and not an F-key
    notAHotKey,     // a key global hot keys cannot name
    noModifierKey,  // this keyboard has no key for Alt or Super
    taken,          // another program holds the combination
    noDisplay,      // no X11 display to grab on
};

struct CapturedKey {
    HotkeyBinding binding;
    CaptureVerdict verdict = CaptureVerdict::accepted;
};

using KeyAvailabilityCheck = std::function<KeyAvailability(KeyCombination)>;

// The binding of a key, given by its unshifted keysym, with the held modifiers (Ctrl ⌃, Alt ⌥,
// Shift ⇧, Super ⌘; any other flag is dropped), and whether it may be a global hot key: a key
// with a virtual key code, with a modifier or an F-key, that `available` can grab.
CapturedKey captureKey(std::optional<std::uint32_t> keysym, Qt::KeyboardModifiers modifiers,
                       const KeyAvailabilityCheck& available);

// The unshifted keysym of a Qt key, for platforms without X key codes: letters lower-cased.
std::optional<std::uint32_t> keysymForQtKey(int key);

// The orange line under the hot-key row for a refused key; empty for an accepted one.
QString refusalLine(const CapturedKey& captured);

}  // namespace qm
