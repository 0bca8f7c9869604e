#pragma once

#include <QObject>
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/MainQueueTimers.h"

namespace qm {

class JsonFile;
class MainQueue;
class SessionAutosave;
class SessionStore;
class Settings;
class SwitcherEngine;

// What of the main and vertical switchers survives a restart: the session file, the vertical
// session file and both studio modes, restored while the model is built and written after every
// burst of changes.
//
// Main thread only; destroying it cancels the pending writes.
class SessionPersistence : public QObject {
    Q_OBJECT
  public:
    static constexpr std::string_view kStudioModeKey = "Quillmarrow.studioMode";
    static constexpr std::string_view kVerticalStudioModeKey = "Quillmarrow.verticalStudioMode";
    static constexpr double kDebounce = 0.5;

    SessionPersistence(SwitcherEngine& main, SwitcherEngine& vertical, SessionStore& store,
                       Settings& settings, MainQueue& mainQueue);
    ~SessionPersistence() override;
    SessionPersistence(const SessionPersistence&) = delete;
    SessionPersistence& operator=(const SessionPersistence&) = delete;

    // The vertical switcher's studio mode and session, then their autosave.
    void restoreVerticalSession();
    // The main switcher's session file.
    void restoreSession();
    // The main switcher's studio mode, written from now on as it changes.
    void restoreStudioMode();
    // The main session's autosave; it writes once after the debounce even without a change.
    void startAutosave();

    void saveSession();
    void saveVerticalSession();
    static std::filesystem::path verticalSessionFileURL();

  private:
    SwitcherEngine& main_;
    SwitcherEngine& vertical_;
    SessionStore& store_;
    Settings& settings_;
    MainQueue& mainQueue_;
    std::unique_ptr<SessionAutosave> sessionAutosave_;
    std::unique_ptr<JsonFile> verticalSessionFile_;
    std::unique_ptr<Debouncer> verticalSessionSave_;
    ChangeFilter<bool> verticalStudioMode_;
    ChangeFilter<bool> mainStudioMode_;
};

}  // namespace qm
