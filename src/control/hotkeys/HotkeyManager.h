#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "base/MainQueue.h"
#include "platform/hotkeys/GlobalKeyGrabber.h"

namespace qm {

// The registered global hot keys: one id per registration attempt (from 1, never reused), the
// combination and the action of each that was granted. A press runs its action through the main
// queue, after the grabber's handler has returned. A combination this manager already holds is
// refused, so of two registrations the earlier keeps it. Failures are silent: the hot key just
// does not work. Main thread only.
class HotkeyManager {
  public:
    using Action = std::function<void()>;

    HotkeyManager(GlobalKeyGrabber& grabber, MainQueue& mainQueue);
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    void registerHotkey(std::uint32_t keyCode, std::uint32_t carbonModifiers, Action action);
    // Whether the combination could be registered now, as the grabber sees it.
    KeyAvailability availability(KeyCombination combination) {
        return grabber_.availability(combination);
    }
    // Releases every combination this manager holds and forgets their actions; ids go on.
    void unregisterAllHotkeys();

    std::uint32_t nextID() const { return nextID_; }
    bool handlerInstalled() const { return handlerInstalled_; }
    const std::map<std::uint32_t, KeyCombination>& refs() const { return refs_; }
    std::size_t actionCount() const { return actions_.size(); }

  private:
    void hotkeyPressed(KeyCombination combination);

    GlobalKeyGrabber& grabber_;
    MainQueue& mainQueue_;
    std::map<std::uint32_t, KeyCombination> refs_;
    std::map<std::uint32_t, Action> actions_;
    std::uint32_t nextID_ = 1;
    bool handlerInstalled_ = false;
    // Work posted to the main queue checks this so that it does nothing once the manager is gone.
    std::shared_ptr<HotkeyManager*> self_;
};

}  // namespace qm
