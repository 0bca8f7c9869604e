#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

#include "app/AppEnvironment.h"
#include "platform/update/UpdaterManager.h"
#include "shell/ViewSlots.h"

namespace qm {

class AppModel;
class ChatDockStore;
class ChatWebProfile;
class ClipStillCache;
class ControlSurfaceWindows;
class MenuBarControls;
class ViewSettings;
class WindowRegistry;

// The application: makes the one model before any window, then the main window and the windows
// opened by identifier, every one of them handed that same model.
class QuillmarrowApp : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMainMinWidth = 900;
    static constexpr int kMainMinHeight = 600;

    QuillmarrowApp(AppEnvironment environment, ViewSlots viewSlots);
    ~QuillmarrowApp() override;

    AppModel& model() { return *model_; }
    // The chat tabs, read once at launch; they outlive every window.
    ChatDockStore& chatDock() { return *chatDock_; }
    ViewSettings& viewSettings() { return *viewSettings_; }
    WindowRegistry& windows() { return *windows_; }
    QMainWindow* mainWindow() const { return mainWindow_; }

    // Opens a window by identifier; the shell's one way in for the windows' controls.
    void openWindow(const QString& id);

    // The tray's "Open Quillmarrow": the first window that is the main one or none of the
    // identified ones is shown, raised and activated.
    void openQuillmarrow();
    // The tray menu; null when the desktop has no system tray.
    MenuBarControls* menuBarControls() const { return menuBar_.get(); }
    // A tray menu over this application's studio.
    std::unique_ptr<MenuBarControls> makeMenuBarControls();

    // "Check for Updates…": the first one makes the updater manager.
    void checkForUpdates();
    UpdaterManager* updaterManager() const { return updater_.get(); }
    // Where update outcomes go and how feeds are fetched; message boxes over the main window
    // unless set before the first check.
    void configureUpdates(std::unique_ptr<UpdatePresenter> presenter, UpdateFeedLimits limits);

  private:
    SettingsContext settingsContext();
    void makeMainWindow(const HostClock& clock, MainQueue& mainQueue);
    void addApplicationMenu();
    void installTray();

    Settings& settings_;
    ViewSlots slots_;
    std::unique_ptr<ControlSurfaceWindows> surfaces_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<ChatDockStore> chatDock_;
    // Made when the Chat window first opens; it goes after the windows, as it outlives its pages.
    std::unique_ptr<ChatWebProfile> chatProfile_;
    std::unique_ptr<ViewSettings> viewSettings_;
    // The clip stills of every media picker, kept while the application runs.
    std::unique_ptr<ClipStillCache> clipStills_;
    std::unique_ptr<WindowRegistry> windows_;
    QPointer<QMainWindow> mainWindow_;
    std::unique_ptr<UpdatePresenter> updatePresenter_;
    UpdateFeedLimits updateLimits_;
    std::unique_ptr<UpdaterManager> updater_;
    std::unique_ptr<MenuBarControls> menuBar_;
    QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace qm
