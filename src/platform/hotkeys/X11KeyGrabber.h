#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/hotkeys/GlobalKeyGrabber.h"

class QSocketNotifier;
struct _XCBKeySymbols;

namespace qm {

class X11Connection;

// Global hot keys as passive key grabs on the root window, over a connection of its own, read on
// the main thread through a socket notifier (whatever Qt platform plugin runs). Each combination
// is grabbed plain and with Caps Lock and Num Lock, so the locks do not disable it. Detectable
// auto-repeat is turned on so that a held key reports one press until it is released; keys are
// held by key code, and the keyboard stays grabbed while keys pressed during a grab outlast the
// key that started it. A change of the keyboard map looks the keys up and grabs them again. Main
// thread only.
class X11KeyGrabber final : public GlobalKeyGrabber {
  public:
    // An empty name means DISPLAY. Without a display every grab fails (and says so once in the
    // log).
    explicit X11KeyGrabber(const std::string& displayName = {});
    ~X11KeyGrabber() override;
    X11KeyGrabber(const X11KeyGrabber&) = delete;
    X11KeyGrabber& operator=(const X11KeyGrabber&) = delete;

    bool grab(KeyCombination combination) override;
    void ungrab(KeyCombination combination) override;
    KeyAvailability availability(KeyCombination combination) override;
    void setPressHandler(std::function<void(KeyCombination)> handler) override;

  private:
    struct Grab {
        KeyCombination combination;
        std::vector<xcb_keycode_t> keycodes;
        std::uint16_t modifiers = 0;  // X modifier mask, without the locks
    };

    void readModifierMap();
    KeyAvailability resolve(Grab& grab) const;
    std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers) const;
    bool grabKeys(const Grab& grab);
    void ungrabKeys(const Grab& grab);
    void processEvents(bool queuedOnly);
    void handle(xcb_generic_event_t* event);
    void keyboardMapChanged(xcb_generic_event_t* event);
    void keepKeyboardWhileKeysAreHeld();

    std::unique_ptr<X11Connection> x_;
    _XCBKeySymbols* symbols_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::uint16_t altMask_ = 0, superMask_ = 0, numLockMask_ = 0;
    std::vector<Grab> grabs_;
    std::set<xcb_keycode_t> held_;
    bool keyboardGrabbed_ = false;  // grabbed as a whole, until every key in held_ is up
    std::function<void(KeyCombination)> handler_;
};

}  // namespace qm
