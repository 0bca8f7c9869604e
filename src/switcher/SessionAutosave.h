#pragma once

#include <QObject>
#include <optional>

#include "base/MainQueue.h"
#include "scene/SessionStore.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

// Restores the main switcher from the session file, then writes the file 0.5 s after the last of
// a burst of changes to Program, Preview, the selected transition, its duration or the aspect
// lock, and once more at quit. Main thread only.
class SessionAutosave : public QObject {
    Q_OBJECT
  public:
    static constexpr double kDebounce = 0.5;

    SessionAutosave(SwitcherEngine& switcher, SessionStore& store, MainQueue& mainQueue);
    ~SessionAutosave() override;

    // Puts the saved state into the switcher; an unreadable or missing file changes nothing.
    // Returns whether a session was restored.
    bool restore();
    // Connects the change signals; as the merged publishers would, it writes once after the
    // debounce even without a change.
    void start();
    // The write at quit; cancels a pending debounced write.
    void saveNow();

    static SessionState capture(const SwitcherEngine& switcher);

  private:
    void scheduleSave();

    SwitcherEngine& switcher_;
    SessionStore& store_;
    MainQueue& mainQueue_;
    std::optional<MainQueue::Token> pending_;
};

}  // namespace qm
