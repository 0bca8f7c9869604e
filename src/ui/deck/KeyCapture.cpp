/*
 * Turns one key press into a hot-key binding and a verdict on it. The key comes in as an unshifted
 * keysym, is mapped to a virtual key code and joined with the modifier flags into the code, Carbon
 * modifiers and display text of the binding. The verdict is settled in order: no virtual key code,
 * no modifier on a key that isn't an F-key, and last the caller's availability check. The binding
 * is filled in even for a refused key, so refusalLine can name the combination.
 */
#include "ui/deck/KeyCapture.h"

#include <X11/keysym.h>

#include <array>
#include <utility>

#include "control/hotkeys/HotkeyDisplay.h"
#include "control/hotkeys/HotkeyModifiers.h"
#include "platform/hotkeys/VirtualKeyCodes.h"

namespace qm {

namespace {

// A key without a virtual key code; never stored, since such a key is refused.
constexpr std::uint32_t kNoVirtualKey = 0xffff;

// Qt marks keypad keys with a modifier flag of their own. It is left out here, so a bare keypad
// key yields 0 and counts as unmodified in captureKey.
std::uint64_t modifierFlags(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    if (modifiers & Qt::ControlModifier) flags |= kControlModifierFlag;
    if (modifiers & Qt::AltModifier) flags |= kOptionModifierFlag;
    if (modifiers & Qt::ShiftModifier) flags |= kShiftModifierFlag;
    if (modifiers & Qt::MetaModifier) flags |= kCommandModifierFlag;
    return flags;
}

std::optional<std::string> charactersOf(std::optional<std::uint32_t> keysym) {
    // Between 0x21 and 0x7e a keysym equals its ASCII code, so the cast is enough: 0x61 gives "a".
    // Space, arrows and F-keys yield no character.
    if (!keysym || *keysym < 0x21 || *keysym > 0x7e) return std::nullopt;
    return std::string(1, char(*keysym));
}

// Return and the keypad's Enter share a keysym, so both record the same binding. Space needs its
// row because the ASCII range in keysymForQtKey starts above 0x20.
constexpr auto kSpecialKeys = std::to_array<std::pair<int, std::uint32_t>>({
    {Qt::Key_Space, XK_space},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_Return},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_PageUp, XK_Page_Up},
    {Qt::Key_PageDown, XK_Page_Down},
});

}  // namespace

std::optional<std::uint32_t> keysymForQtKey(int key) {
    // Qt numbers letters by their capitals: Key_C is 0x43, which becomes 0x63, the keysym of "c".
    // This must precede the ASCII test below, which would return the capital.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::uint32_t(key - Qt::Key_A + XK_a);
    // F-keys are consecutive in both numberings, so F5 is XK_F1 + 4. F21 and above match nothing
    // below and yield nullopt.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20) return std::uint32_t(key - Qt::Key_F1 + XK_F1);
    for (const auto& [qtKey, keysym] : kSpecialKeys)
        if (qtKey == key) return keysym;
    if (key > 0x20 && key <= 0x7e) return std::uint32_t(key);
    return std::nullopt;
}

CapturedKey captureKey(std::optional<std::uint32_t> keysym, Qt::KeyboardModifiers modifiers,
                       const KeyAvailabilityCheck& available) {
    const std::uint64_t flags = modifierFlags(modifiers);
    const auto virtualKey = keysym ? virtualKeyForKeysym(*keysym) : std::nullopt;
    const std::uint32_t keyCode = virtualKey.value_or(kNoVirtualKey);
    CapturedKey captured{
        HotkeyBinding{keyCode, carbonModifiers(flags),
                      hotkeyDisplayString(std::uint16_t(keyCode), flags, charactersOf(keysym))},
        CaptureVerdict::accepted};
    // An F-key may be bound bare: F5 with no flags goes on to the availability check, while the
    // letter A with none stops at needsModifier.
    const bool functionKey = functionKeyNames().count(keyCode) > 0;
    if (!virtualKey) {
        captured.verdict = CaptureVerdict::notAHotKey;
    } else if (flags == 0 && !functionKey) {
        captured.verdict = CaptureVerdict::needsModifier;
    } else if (available) {
        // Reached only by a key that passed both tests above. With an empty `available` this is
        // skipped and the key stays accepted.
        switch (available({keyCode, captured.binding.carbonModifiers})) {
            case KeyAvailability::available:
                break;
            case KeyAvailability::noDisplay:
                captured.verdict = CaptureVerdict::noDisplay;
                break;
            case KeyAvailability::noSuchKey:
                captured.verdict = CaptureVerdict::notAHotKey;
                break;
            case KeyAvailability::noModifier:
                captured.verdict = CaptureVerdict::noModifierKey;
                break;
            case KeyAvailability::taken:
                captured.verdict = CaptureVerdict::taken;
                break;
        }
    }
    return captured;
}

QString refusalLine(const CapturedKey& captured) {
    switch (captured.verdict) {
        case CaptureVerdict::accepted:
            return {};
        case CaptureVerdict::needsModifier:
            return QStringLiteral(
                "Use at least one modifier (Ctrl ⌃, Alt ⌥, Shift ⇧ or Super ⌘) or an F-key.");
        case CaptureVerdict::notAHotKey:
            return QStringLiteral(
                "This key can't be a global hot key — use a letter, digit, F-key, arrow, Space, "
                "Return, Tab, Escape or Delete.");
        case CaptureVerdict::noModifierKey:
            return QStringLiteral("This keyboard has no key for that modifier.");
        case CaptureVerdict::taken:
            return QStringLiteral("%1 is taken by another program.")
                .arg(QString::fromStdString(captured.binding.display));
        case CaptureVerdict::noDisplay:
            return QStringLiteral("Global hot keys need an X11 display.");
    }
    // Every enumerator returns above; this covers a value outside the enumeration.
    return {};
}

}  // namespace qm
