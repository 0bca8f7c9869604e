/*
 * Connects key grabs to actions. Registration grabs a combination and files it and its action
 * under one id; a press is matched back to that id, and the action is looked up later, on the main
 * queue. The two maps therefore hold the same ids at all times between calls.
 */
#include "control/hotkeys/HotkeyManager.h"

#include <algorithm>

namespace qm {

HotkeyManager::HotkeyManager(GlobalKeyGrabber& grabber, MainQueue& mainQueue)
    : grabber_(grabber), mainQueue_(mainQueue), self_(std::make_shared<HotkeyManager*>(this)) {}

HotkeyManager::~HotkeyManager() {
    unregisterAllHotkeys();
    // The handler captures a bare `this`, so it must not outlive the manager.
    if (handlerInstalled_) grabber_.setPressHandler({});
}

void HotkeyManager::registerHotkey(std::uint32_t keyCode, std::uint32_t carbonModifiers,
                                   Action action) {
    if (!handlerInstalled_) {
        handlerInstalled_ = true;
        // Installed before the first grab, so no granted combination lacks a handler.
        grabber_.setPressHandler([this](KeyCombination c) { hotkeyPressed(c); });
    }
    const std::uint32_t id = nextID_++;
    const KeyCombination combination{keyCode, carbonModifiers};
    // Grabbing a combination again would silently take it over from the earlier registration.
    const bool held = std::any_of(refs_.begin(), refs_.end(),
                                  [&](const auto& ref) { return ref.second == combination; });
    // A refused attempt has already used up its id.
    if (held || !grabber_.grab(combination)) return;
    refs_.emplace(id, combination);
    actions_.emplace(id, std::move(action));
}

void HotkeyManager::unregisterAllHotkeys() {
    for (const auto& [id, combination] : refs_) grabber_.ungrab(combination);
    refs_.clear();
    actions_.clear();
}

void HotkeyManager::hotkeyPressed(KeyCombination combination) {
    // At most one entry matches, since registration refuses a combination already held.
    auto ref = std::find_if(refs_.begin(), refs_.end(),
                            [&](const auto& entry) { return entry.second == combination; });
    if (ref == refs_.end()) return;
    const std::uint32_t id = ref->first;
    // Carries the id, not the action: if the hot key is unregistered before this runs, the lookup
    // fails and the press is dropped. A later registration of the same keys has another id.
    mainQueue_.post([weak = std::weak_ptr<HotkeyManager*>(self_), id] {
        const auto self = weak.lock();
        if (!self) return;
        auto& actions = (*self)->actions_;
        if (auto action = actions.find(id); action != actions.end()) {
            // A copy: the action may re-register the hot keys and replace the map.
            const Action run = action->second;
            run();
        }
    });
}

}  // namespace qm
