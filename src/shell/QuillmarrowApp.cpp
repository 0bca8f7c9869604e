/*
 * Assembles the application: the model, its panels, the main window, the on-demand windows, the
 * tray and the update check. The constructor works in dependency order, with panels first, then
 * the model that receives them as ports, then the stores and window factories that refer to the
 * model, and last the main window with its menu, tray and key filter. Later actions arrive through
 * menus and callbacks that capture this, so the object must outlive its windows; the destructor
 * takes them down before the model.
 */
#include "shell/QuillmarrowApp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenuBar>
#include <QWindow>
#include <algorithm>
#include <array>

#include "app/AppModel.h"
#include "base/AppPaths.h"
#include "platform/web/chat/ChatWebProfile.h"
#include "shell/ControlSurfaceWindows.h"
#include "shell/DeleteKeyFilter.h"
#include "shell/DialogUpdatePresenter.h"
#include "shell/FolderPanel.h"
#include "shell/FreshPerOpen.h"
#include "shell/MenuBarControls.h"
#include "shell/WindowRegistry.h"
#include "shell/chat/ChatDockStore.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TopLevelWindows.h"
#include "ui/kit/ViewSettings.h"
#include "ui/kit/WindowFrameAutosave.h"
#include "ui/main/MainView.h"
#include "ui/panels/ClipStillCache.h"

namespace qm {

namespace {

// Without a tray to come back from, closing the main window ends the program; with one it
// only hides.
class MainWindow : public QMainWindow {
  protected:
    // The base class runs first because it decides whether the close is accepted; a refused close
    // must not quit.
    void closeEvent(QCloseEvent* event) override {
        QMainWindow::closeEvent(event);
        if (event->isAccepted() && !QSystemTrayIcon::isSystemTrayAvailable()) {
            QCoreApplication::quit();
        }
    }
};

// These must match the ids registered in the constructor, because openQuillmarrow uses them to
// recognise registry windows.
constexpr std::array<const char*, 3> kWindowIDs{"qm-studio", "qm-chat", "settings"};

}  // namespace

QuillmarrowApp::QuillmarrowApp(AppEnvironment environment, ViewSlots viewSlots)
    : settings_(environment.settings), slots_(std::move(viewSlots)) {
    // Both references are taken before the environment is moved into the model, as they are still
    // needed below.
    const HostClock& clock = environment.hostClock;
    MainQueue& mainQueue = environment.mainQueue;
    // This must precede the model: it fills the ports in the environment that the next line moves
    // away.
    surfaces_ = std::make_unique<ControlSurfaceWindows>(environment);
    model_ = std::make_unique<AppModel>(std::move(environment));
    // Only now is there a model whose operations the panels can call.
    surfaces_->attach(*model_);
    chatDock_ = std::make_unique<ChatDockStore>();
    viewSettings_ = std::make_unique<ViewSettings>(settings_);
    clipStills_ = std::make_unique<ClipStillCache>();
    AppModel& model = *model_;
    // Each entry gives an id, a title, a name for the saved frame, a size and a factory for the
    // content. The factories capture this and the local references, so they read members such as
    // slots_ when they run, not now.
    windows_ = std::make_unique<WindowRegistry>(
        settings_, std::vector<WindowRegistry::WindowKind>{
                       {"qm-studio",
                        "Studio",
                        "Quillmarrow.studio",
                        {1120, 640},
                        [this, &model, &clock, &mainQueue] {
                            // The outer factory builds just the host; the inner one runs at each
                            // fresh show, so the studio view starts over while the model and
                            // clipStills_ carry on.
                            return new FreshPerOpen([this, &model, &clock, &mainQueue] {
                                return slots_.mediaStudioView(StudioContext{model,
                                                                            *viewSettings_,
                                                                            clock,
                                                                            mainQueue,
                                                                            *clipStills_,
                                                                            {},
                                                                            {},
                                                                            {},
                                                                            {},
                                                                            {},
                                                                            {},
                                                                            {},
                                                                            {},
                                                                            {}});
                            });
                        }},
                       {"qm-chat",
                        "Chat",
                        "Quillmarrow.chat",
                        {420, 720},
                        [this] {
                            // The web profile is made the first time chat content is built and is
                            // reused after that, so a session that never opens the chat never
                            // creates it.
                            if (!chatProfile_)
                                chatProfile_ = std::make_unique<ChatWebProfile>(
                                    applicationSupportDirectory() / "Chat");
                            return slots_.chatDockView(*chatDock_, *chatProfile_);
                        }},
                       {"settings",
                        "Settings",
                        {},
                        {},
                        [this, &model] { return slots_.settingsView(model, settingsContext()); }},
                   });
    // Comes last because the main view takes references to the model, viewSettings_ and
    // clipStills_, and its callbacks use windows_.
    makeMainWindow(clock, mainQueue);
}

QuillmarrowApp::~QuillmarrowApp() {
    // Every window goes before the model it shows.
    delete tray_;
    // The tray icon does not own its context menu, so the icon is deleted first and the menu it
    // pointed to goes after it.
    menuBar_.reset();
    delete mainWindow_;
    windows_.reset();
    // The chat view was given this profile, so it is released after the registry's windows.
    chatProfile_.reset();
}

void QuillmarrowApp::openWindow(const QString& id) { windows_->openWindow(id); }

// Bundles what the settings view may ask of the application, so that view needs no access to this
// class.
SettingsContext QuillmarrowApp::settingsContext() {
    return SettingsContext{
        settings_,
        runFolderPanel,
        [this] {
            // Covers a request that comes when there is no main window.
            if (!mainWindow_) return;
            mainWindow_->show();
            mainWindow_->raise();
            mainWindow_->activateWindow();
        },
        [this] { model_->importOBSScenes(); },
        slots_.aiSetupPanel
            ? std::function<QWidget*()>([this] { return slots_.aiSetupPanel(*model_); })
            : nullptr,
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
    };
}

// Brings forward the first suitable top-level window and stops there; if none qualifies, nothing
// happens. Panel windows are passed over.
void QuillmarrowApp::openQuillmarrow() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (isPanelWindow(*window)) continue;
        QWidget* widget = widgetOf(window);
        // True when the window's widget is one the registry holds under a known id.
        const bool identified =
            widget && std::any_of(kWindowIDs.begin(), kWindowIDs.end(),
                                  [&](const char* id) { return windows_->window(id) == widget; });
        // A title containing the name is enough by itself. Otherwise a registry window is skipped
        // and a window the registry does not know is accepted.
        if (window->title().contains("Quillmarrow") || !identified) {
            bringForward(window);
            return;
        }
    }
}

// Hands the menu references into the model, so the returned object must be destroyed before the
// model.
std::unique_ptr<MenuBarControls> QuillmarrowApp::makeMenuBarControls() {
    AppModel& model = *model_;
    return std::make_unique<MenuBarControls>(
        MenuBarControls::Studio{model.recording(), model.streaming(), model.streamStore(),
                                model.settings(), model.deck(), model.presenting(),
                                [&model] { model.captures().saveReplay(); }, model.ndi()},
        [this] { openQuillmarrow(); });
}

void QuillmarrowApp::installTray() {
    // Without a tray, tray_ and menuBar_ stay unset, and closing the main window quits instead of
    // hiding.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    menuBar_ = makeMenuBarControls();
    tray_ = new QSystemTrayIcon(symbolIcon("video.fill"));
    tray_->setToolTip("Quillmarrow");
    tray_->setContextMenu(&menuBar_->menu());
    tray_->show();
}

// Call this before the first checkForUpdates: the updater is built once from these values and is
// not rebuilt when they change.
void QuillmarrowApp::configureUpdates(std::unique_ptr<UpdatePresenter> presenter,
                                      UpdateFeedLimits limits) {
    updatePresenter_ = std::move(presenter);
    updateLimits_ = std::move(limits);
}

void QuillmarrowApp::checkForUpdates() {
    if (!updater_) {
        // A presenter set through configureUpdates is kept; otherwise messages appear in a dialog
        // over the main window.
        if (!updatePresenter_)
            updatePresenter_ = std::make_unique<DialogUpdatePresenter>(mainWindow_);
        // The updater is given a reference to the presenter, which must therefore stay alive as
        // long as the updater does.
        updater_ = std::make_unique<UpdaterManager>(settings_, QStringLiteral(QM_VERSION),
                                                    *updatePresenter_, updateLimits_);
    }
    updater_->controller().checkForUpdates();
}

void QuillmarrowApp::makeMainWindow(const HostClock& clock, MainQueue& mainQueue) {
    mainWindow_ = new MainWindow;
    mainWindow_->setWindowTitle("Quillmarrow");
    mainWindow_->setMinimumSize(kMainMinWidth, kMainMinHeight);
    // The window takes ownership of the central widget. The window callback goes through
    // openWindow, and the graphic editor callback ignores the two stores it is passed because the
    // slot receives the whole model.
    mainWindow_->setCentralWidget(new MainView(
        MainWindowContext{*model_, *viewSettings_, clock, mainQueue, *clipStills_,
                          [this](const QString& id) { openWindow(id); }, slots_.layoutsGridView,
                          slots_.workspaceColumn, slots_.onboardingView,
                          [this](FireGraphicStore&, OverlayStore&, const FireGraphic& cue,
                                 std::function<void()> close) {
                              return slots_.fireGraphicEditor(*model_, cue, std::move(close));
                          }}));
    addApplicationMenu();
    installTray();
    // No pointer is kept here; the helper is given the window, the settings, the key for the saved
    // frame and a size of 1280 by 800.
    new WindowFrameAutosave(*mainWindow_, settings_, "Quillmarrow.main", {1280, 800});
    auto* deleteKey = new DeleteKeyFilter(
        [this](const DeleteKeyPress& press) { return model_->handleDeleteKey(press); },
        mainWindow_);
    // The filter's constructor takes no parent, so ownership is set here and the filter is deleted
    // with the main window.
    deleteKey->setParent(mainWindow_);
    // Installed on the application object so that it sees key presses for all windows, not just
    // the main one. Qt drops a filter from the list when it is destroyed.
    qApp->installEventFilter(deleteKey);
    // Shown after the menu, frame handling and key filter are in place, so the first appearance is
    // complete.
    mainWindow_->show();
}

void QuillmarrowApp::addApplicationMenu() {
    QMenu* menu = mainWindow_->menuBar()->addMenu("Quillmarrow");
    QAction* updates = menu->addAction("Check for Updates…");
    // Passing this as context ends the connection when this object is destroyed, so the lambda
    // cannot run on a dead one.
    connect(updates, &QAction::triggered, this, [this] { checkForUpdates(); });
    menu->addSeparator();
    QAction* settings = menu->addAction("Settings…");
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] { openWindow("settings"); });
    menu->addSeparator();
    QAction* quit = menu->addAction("Quit Quillmarrow");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quits directly rather than closing the window, which would only hide it while a tray is
    // available.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
}

}  // namespace qm
