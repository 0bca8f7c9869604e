#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <memory>

#include "app/AppEnvironment.h"
#include "shell/ViewSlots.h"

namespace qm {

class AppModel;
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
    ViewSettings& viewSettings() { return *viewSettings_; }
    WindowRegistry& windows() { return *windows_; }
    QMainWindow* mainWindow() const { return mainWindow_; }

    // Opens a window by identifier; the shell's one way in for the windows' controls.
    void openWindow(const QString& id);

  private:
    void makeMainWindow(const HostClock& clock);
    void addApplicationMenu();

    Settings& settings_;
    ViewSlots slots_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<ViewSettings> viewSettings_;
    std::unique_ptr<WindowRegistry> windows_;
    QPointer<QMainWindow> mainWindow_;
};

}  // namespace qm
