#pragma once

#include <cstdint>
#include <functional>

namespace qm {

// A system-wide key combination: a virtual key code (the codes deck files store) and a mask of
// the modifier bits below.
struct KeyCombination {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    auto operator<=>(const KeyCombination&) const = default;
};

inline constexpr std::uint32_t kCommandKeyMask = 0x0100;
inline constexpr std::uint32_t kShiftKeyMask = 0x0200;
inline constexpr std::uint32_t kOptionKeyMask = 0x0800;
inline constexpr std::uint32_t kControlKeyMask = 0x1000;

// Whether a combination can be grabbed, and if not, why.
enum class KeyAvailability {
    available,
    noDisplay,   // no X display to grab on
    noSuchKey,   // the key code names no key of this keyboard
    noModifier,  // Alt or Super has no modifier bit on this keyboard
    taken,       // another client holds it
};

// Grabs key combinations for the whole desktop, whichever application is in front. Main thread
// only; the press handler runs on the main thread from the event loop, once per press (a held
// key's repeats are not reported).
class GlobalKeyGrabber {
  public:
    virtual ~GlobalKeyGrabber() = default;
    // False when the combination cannot be had: another client holds it, the key has no key on
    // this keyboard, or there is no display.
    virtual bool grab(KeyCombination combination) = 0;
    virtual void ungrab(KeyCombination combination) = 0;
    // Available for a combination this grabber holds; otherwise the combination is tried and
    // released at once.
    virtual KeyAvailability availability(KeyCombination combination) = 0;
    virtual void setPressHandler(std::function<void(KeyCombination)> handler) = 0;
};

}  // namespace qm
