/*
 * Turns key combinations into X key grabs and reports their presses to a handler. grab() resolves
 * a combination to key codes and a modifier mask, asks the server for each lock variant and
 * records the result in grabs_, which handle() searches on each press. Events arrive through the
 * socket notifier, and also after calls that wait for replies, since those can pull events into
 * xcb's queue. held_ filters out repeats and decides how long the whole keyboard stays grabbed.
 * The modifier masks and symbols_ mirror the keyboard map and are renewed when it changes.
 */
#include "platform/hotkeys/X11KeyGrabber.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <QSocketNotifier>
#include <algorithm>

#include "base/Log.h"
#include "platform/hotkeys/VirtualKeyCodes.h"
#include "platform/hotkeys/XkbAutoRepeat.h"
#include "platform/x11/X11Connection.h"

namespace qm {

namespace {

// The low eight bits of an event's state are the modifiers; the bits above hold pointer buttons
// and the like, which would spoil an exact comparison.
constexpr std::uint16_t kModifierBits = 0xff;

// A keysym can sit on several keys, so all their codes are returned; the result is empty when no
// key has it. The library's array ends with XCB_NO_SYMBOL and belongs to the caller, hence the
// free.
std::vector<xcb_keycode_t> keycodesFor(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    std::vector<xcb_keycode_t> keycodes;
    auto* found = xcb_key_symbols_get_keycode(symbols, keysym);
    for (auto* code = found; code && *code != XCB_NO_SYMBOL; ++code) keycodes.push_back(*code);
    free(found);
    return keycodes;
}

}  // namespace

X11KeyGrabber::X11KeyGrabber(const std::string& displayName) {
    auto connection = X11Connection::open(displayName);
    if (!connection) {
        qCWarning(lcPlatform).noquote()
            << "Global hot keys are off:" << QString::fromStdString(connection.error());
        // x_ stays null from here on: grab() returns false, availability() says noDisplay and
        // ungrab() does nothing.
        return;
    }
    x_ = std::move(*connection);
    symbols_ = xcb_key_symbols_alloc(x_->get());
    enableDetectableAutoRepeat(x_->get());
    // Needs symbols_, which it uses to find the keys of Alt, Super and Num Lock.
    readModifierMap();
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x_->get()),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { processEvents(false); });
}

X11KeyGrabber::~X11KeyGrabber() {
    // The notifier watches the descriptor of x_, so it goes before the connection, which is closed
    // later as a member.
    notifier_.reset();
    if (symbols_) xcb_key_symbols_free(symbols_);
}

void X11KeyGrabber::setPressHandler(std::function<void(KeyCombination)> handler) {
    handler_ = std::move(handler);
}

void X11KeyGrabber::readModifierMap() {
    // If the reply fails the masks stay 0: combinations with Alt or Super then resolve to
    // noModifier, and those with only Control or Shift still work.
    altMask_ = superMask_ = numLockMask_ = 0;
    auto c = x_->get();
    auto map = xcbReply(xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!map) return;
    const auto* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    // The map is eight rows of perModifier key codes, padded with 0. The row holding the key gives
    // the bit: Alt_L in row 3 yields 1 << 3 = 0x08.
    auto maskHolding = [&](xcb_keysym_t keysym) -> std::uint16_t {
        const auto wanted = keycodesFor(symbols_, keysym);
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const auto code = codes[modifier * perModifier + i];
                if (code && std::find(wanted.begin(), wanted.end(), code) != wanted.end()) {
                    return std::uint16_t(1u << modifier);
                }
            }
        }
        return 0;
    };
    altMask_ = maskHolding(XK_Alt_L);
    superMask_ = maskHolding(XK_Super_L);
    numLockMask_ = maskHolding(XK_Num_Lock);
}

// Fills in the key codes and X modifiers of `grab` without asking for the grab. For key code 8
// with modifiers 0x0300 (Command and Shift) it finds the keys of XK_c and, with Super on 0x40, the
// mask 0x41.
KeyAvailability X11KeyGrabber::resolve(Grab& grab) const {
    const auto keysym = keysymForVirtualKey(grab.combination.keyCode);
    if (!keysym) return KeyAvailability::noSuchKey;
    grab.keycodes = keycodesFor(symbols_, *keysym);
    const auto wanted = grab.combination.modifiers;
    std::uint16_t modifiers = 0;
    if (wanted & kControlKeyMask) modifiers |= XCB_MOD_MASK_CONTROL;
    if (wanted & kShiftKeyMask) modifiers |= XCB_MOD_MASK_SHIFT;
    if (wanted & kOptionKeyMask) {
        if (!altMask_) return KeyAvailability::noModifier;
        modifiers |= altMask_;
    }
    if (wanted & kCommandKeyMask) {
        if (!superMask_) return KeyAvailability::noModifier;
        modifiers |= superMask_;
    }
    grab.modifiers = modifiers;
    return grab.keycodes.empty() ? KeyAvailability::noSuchKey : KeyAvailability::available;
}

// X matches a grab's modifiers exactly, so each state of the locks needs its own grab. Control
// (0x04) with Num Lock on 0x10 gives 0x04, 0x06, 0x14 and 0x16.
std::vector<std::uint16_t> X11KeyGrabber::lockVariants(std::uint16_t modifiers) const {
    std::vector<std::uint16_t> variants{modifiers, std::uint16_t(modifiers | XCB_MOD_MASK_LOCK)};
    if (numLockMask_) {
        variants.push_back(modifiers | numLockMask_);
        variants.push_back(modifiers | numLockMask_ | XCB_MOD_MASK_LOCK);
    }
    return variants;
}

// All or nothing: one refused variant gives up the whole combination. The requests are all sent
// before the first is checked, so that they do not cost a round trip each.
bool X11KeyGrabber::grabKeys(const Grab& grab) {
    auto c = x_->get();
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto keycode : grab.keycodes) {
        for (const auto modifiers : lockVariants(grab.modifiers)) {
            cookies.push_back(xcb_grab_key_checked(c, 1, x_->root(), modifiers, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool granted = true;
    for (const auto cookie : cookies) {
        if (auto error = xcbReply(xcb_request_check(c, cookie))) granted = false;
    }
    // This also names the variants that were refused; X ignores an ungrab of a key this client
    // does not hold.
    if (!granted) ungrabKeys(grab);
    return granted;
}

void X11KeyGrabber::ungrabKeys(const Grab& grab) {
    for (const auto keycode : grab.keycodes) {
        for (const auto modifiers : lockVariants(grab.modifiers)) {
            xcb_ungrab_key(x_->get(), keycode, x_->root(), modifiers);
        }
    }
    xcb_flush(x_->get());
}

bool X11KeyGrabber::grab(KeyCombination combination) {
    if (!x_ || x_->isBroken()) return false;
    Grab grab{combination, {}, 0};
    const bool granted = resolve(grab) == KeyAvailability::available && grabKeys(grab);
    if (granted) grabs_.push_back(std::move(grab));
    // Replies read above may have queued events that the socket will not announce again.
    processEvents(true);
    return granted;
}

KeyAvailability X11KeyGrabber::availability(KeyCombination combination) {
    if (!x_ || x_->isBroken()) return KeyAvailability::noDisplay;
    // Must come before the trial: releasing a trial of a combination already held would release
    // the real grab too.
    const bool held = std::any_of(grabs_.begin(), grabs_.end(),
                                  [&](const Grab& g) { return g.combination == combination; });
    if (held) return KeyAvailability::available;
    Grab trial{combination, {}, 0};
    const KeyAvailability resolved = resolve(trial);
    if (resolved != KeyAvailability::available) return resolved;
    const bool granted = grabKeys(trial);
    if (granted) ungrabKeys(trial);
    // A queued press can run the handler before this returns.
    processEvents(true);
    return granted ? KeyAvailability::available : KeyAvailability::taken;
}

void X11KeyGrabber::ungrab(KeyCombination combination) {
    if (!x_) return;
    auto found = std::find_if(grabs_.begin(), grabs_.end(),
                              [&](const Grab& g) { return g.combination == combination; });
    if (found == grabs_.end()) return;
    ungrabKeys(*found);
    grabs_.erase(found);
}

void X11KeyGrabber::processEvents(bool queuedOnly) {
    auto c = x_->get();
    // The queued form never reads the socket; it takes only what earlier reads left behind. xcb
    // hands over each event to be freed.
    while (auto* event = queuedOnly ? xcb_poll_for_queued_event(c) : xcb_poll_for_event(c)) {
        handle(event);
        free(event);
    }
    if (x_->isBroken() && notifier_) {
        qCWarning(lcPlatform) << "Global hot keys stopped: the connection to the X display was "
                                 "lost.";
        // A closed socket stays readable, so an enabled notifier would fire without end.
        notifier_->setEnabled(false);
    }
}

void X11KeyGrabber::handle(xcb_generic_event_t* event) {
    // The top bit only marks events sent by another client.
    switch (event->response_type & ~0x80) {
        case XCB_KEY_PRESS: {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            // With detectable auto-repeat a held key repeats presses without releases.
            if (!held_.insert(press->detail).second) return;
            // Control and Shift with Num Lock on 0x10 arrive as 0x15 and become 0x05, the form in
            // which Grab stores its modifiers.
            const std::uint16_t lockBits = XCB_MOD_MASK_LOCK | numLockMask_;
            const std::uint16_t state = press->state & kModifierBits & ~lockBits;
            for (const auto& grab : grabs_) {
                const auto& codes = grab.keycodes;
                if (grab.modifiers != state ||
                    std::find(codes.begin(), codes.end(), press->detail) == codes.end()) {
                    continue;
                }
                // The loop is left right after the handler, as the handler may call grab() or
                // ungrab() and change grabs_.
                if (handler_) handler_(grab.combination);
                return;
            }
            return;
        }
        case XCB_KEY_RELEASE:
            held_.erase(reinterpret_cast<xcb_key_release_event_t*>(event)->detail);
            keepKeyboardWhileKeysAreHeld();
            return;
        case XCB_MAPPING_NOTIFY:
            keyboardMapChanged(event);
            return;
        default:
            return;
    }
}

// A key grab ends when the key that started it is released; the release of a key pressed
// during it would then go to the focused window, and that key would count as held for ever.
// While such keys are down the keyboard stays grabbed, so that their releases come here.
void X11KeyGrabber::keepKeyboardWhileKeysAreHeld() {
    auto c = x_->get();
    if (!held_.empty() && !keyboardGrabbed_) {
        auto grabbed = xcbReply(
            xcb_grab_keyboard_reply(c,
                                    xcb_grab_keyboard(c, 1, x_->root(), XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
        keyboardGrabbed_ = grabbed && grabbed->status == XCB_GRAB_STATUS_SUCCESS;
        if (!keyboardGrabbed_) held_.clear();  // their releases cannot be seen
    }
    // The keymap is asked for after the grab, so a release between the two is not missed. It has
    // one bit per key code: code 38 is bit 6 of byte 4. If the query fails held_ is emptied, which
    // frees the keyboard below.
    if (!held_.empty()) {
        // Keys released before the grab took hold are up already.
        auto keymap = xcbReply(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
        std::erase_if(held_, [&](xcb_keycode_t code) {
            return !keymap || !(keymap->keys[code / 8] & (1u << (code % 8)));
        });
    }
    if (held_.empty() && keyboardGrabbed_) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        keyboardGrabbed_ = false;
    }
}

void X11KeyGrabber::keyboardMapChanged(xcb_generic_event_t* event) {
    auto* notify = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
    if (notify->request == XCB_MAPPING_POINTER) return;
    xcb_refresh_keyboard_mapping(symbols_, notify);
    // Must run before readModifierMap(): lockVariants() uses numLockMask_, and only the old mask
    // names the variants that were grabbed.
    for (const auto& grab : grabs_) ungrabKeys(grab);
    readModifierMap();
    auto previous = std::move(grabs_);
    grabs_.clear();
    for (auto& grab : previous) {
        // resolve() overwrites the old key codes and mask. A combination that fails here is
        // dropped and not tried again at the next change.
        if (resolve(grab) == KeyAvailability::available && grabKeys(grab)) {
            grabs_.push_back(std::move(grab));
        } else {
            qCWarning(lcPlatform) << "A hot key was lost when the keyboard map changed.";
        }
    }
}

}  // namespace qm
