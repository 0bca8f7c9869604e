/*
 * Launches the whole app in the test process and checks its windows, menus and saved frames. View
 * slots passed at launch decide what content the windows get: recording slots show which model and
 * store reach the views, while the shell's own slots exercise the real settings view and cue
 * editor. Windows are opened by id through the app's registry or by triggering menu actions. Apps
 * launched in one test share the fixture's settings, which is how a restart is played out.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "media/FireGraphic.h"
#include "shell/FreshPerOpen.h"
#include "shell/QuillmarrowApp.h"
#include "shell/WindowRegistry.h"
#include "shell/chat/ChatDockStore.h"
#include "shell/settings/GeneralSettingsPane.h"
#include "shell/settings/SettingsView.h"
#include "ui/kit/WindowFrameAutosave.h"
#include "ui/main/MainView.h"
#include "ui/main/MainWindowSheets.h"
#include "ui/panels/AISetupPanel.h"
#include "ui/panels/FireGraphicEditor.h"

namespace qm {
namespace {

// Ignores the config it is given, since these tests need a list view to fill the slot but never
// look at its rows.
class NoSceneList : public SceneListView {
  public:
    void setConfig(const SceneListConfig&) override {}
};

using test::AppModelFixture;

// Slots that record the model each view is handed; the studio slot holds a line edit, to tell
// fresh content from kept content.
struct RecordingSlots {
    // The slots capture this recorder, so it must outlive the app they are passed to. The fixture
    // holds it as a member, and the tests keep their apps in locals, which go first.
    ViewSlots make() {
        // Returns a factory for the given type name. Each call of the factory notes the model's
        // address and makes a new line edit, whose object name is how the tests find it.
        const auto record = [this](const char* type) {
            return [this, type](AppModel& model) {
                models.push_back(&model);
                auto* view = new QLineEdit;
                view->setObjectName(type);
                return static_cast<QWidget*>(view);
            };
        };
        const auto settings = record("SettingsView");
        const auto chat = [this](ChatDockStore& store, ChatWebProfile&) {
            chatStores.push_back(&store);
            auto* view = new QLineEdit;
            view->setObjectName("ChatDockView");
            return static_cast<QWidget*>(view);
        };
        // The slots are matched by position, so their order must follow the members of ViewSlots.
        // The last one is left empty.
        return ViewSlots{
            [studio = record("MediaStudioView")](StudioContext context) {
                return studio(context.model);
            },
            chat,
            [settings](AppModel& model, SettingsContext) { return settings(model); },
            [](const SceneListConfig&) -> SceneListView* { return new NoSceneList; },
            [](WorkspaceTab, const MainWindowContext&) { return new QWidget; },
            [](AppModel&) { return new QWidget; },
            [](AppModel&, const FireGraphic&, std::function<void()>) { return new QWidget; },
            {}};
    }
    // The recorded pointers are compared by address and own nothing; repeated entries show how
    // often a view was made.
    std::vector<AppModel*> models;
    std::vector<ChatDockStore*> chatStores;
};

class ShellWindows : public testing::Test {
  protected:
    ShellWindows() { test::kitApplication(); }

    // Each call makes a new app from the fixture's environment, so a second launch finds the
    // settings that the first one left.
    std::unique_ptr<QuillmarrowApp> launch() {
        return std::make_unique<QuillmarrowApp>(f.environment(), recorder.make());
    }

    AppModelFixture f;
    RecordingSlots recorder;
};

TEST_F(ShellWindows, OneModelReachesEveryWindowHoweverOftenTheyOpen) {
    auto app = launch();
    QMainWindow* main = app->mainWindow();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->windowTitle(), "Quillmarrow");
    EXPECT_GE(main->minimumWidth(), 900);
    EXPECT_GE(main->minimumHeight(), 600);
    for (int round = 0; round < 20; ++round) {
        for (const char* id : {"qm-studio", "qm-chat", "settings"}) {
            QWidget* window = app->windows().openWindow(id);
            ASSERT_TRUE(window) << id;
            // Closing every time makes the next round a new showing, which is what decides whether
            // content is made again.
            window->close();
        }
    }
    // An unknown id gives null and opens nothing.
    EXPECT_EQ(app->windows().openWindow("nowhere"), nullptr);
    ASSERT_FALSE(recorder.models.empty());
    for (AppModel* model : recorder.models) EXPECT_EQ(model, &app->model());
    // The chat and settings views are made once; the studio anew on each showing. The chat view
    // shows the app's one store of tabs.
    EXPECT_EQ(recorder.models.size(), 20u + 1u);
    EXPECT_EQ(recorder.chatStores, std::vector<ChatDockStore*>{&app->chatDock()});
}

TEST_F(ShellWindows, ASecondOpenRaisesTheSameWindowAndTheStudioComesBackFresh) {
    auto app = launch();
    QWidget* studio = app->windows().openWindow("qm-studio");
    EXPECT_EQ(app->windows().openWindow("qm-studio"), studio);
    EXPECT_EQ(studio->windowTitle(), "Studio");
    auto* host = studio->findChild<FreshPerOpen*>();
    ASSERT_TRUE(host);
    auto* typed = studio->findChild<QLineEdit*>("MediaStudioView");
    ASSERT_TRUE(typed);
    // The typed text marks this particular view: if it were still there after reopening, the
    // content would have been kept.
    typed->setText("search");
    const int generation = host->generation();

    studio->close();
    app->windows().openWindow("qm-studio");
    // The view is looked up again because the old pointer belongs to the content that reopening
    // replaces.
    auto* fresh = studio->findChild<QLineEdit*>("MediaStudioView");
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->text().isEmpty());
    EXPECT_EQ(host->generation(), generation + 1);
    // One line edit in total means that the old view is gone and not merely hidden behind the new
    // one.
    EXPECT_EQ(studio->findChildren<QLineEdit*>().size(), 1);
}

TEST_F(ShellWindows, FramesAreKeptApartAndComeBackAfterARestart) {
    QRect movedStudio;
    // The scope ends the first app before the second is launched, so the second can learn the
    // sizes only from the settings.
    QSize resizedMain;
    {
        auto app = launch();
        app->mainWindow()->resize(1000, 700);
        resizedMain = app->mainWindow()->size();
        QWidget* studio = app->windows().openWindow("qm-studio");
        QWidget* chat = app->windows().openWindow("qm-chat");
        // The default frame, fitted to the screen above the window's minimum.
        const QSize room = studio->screen()->availableGeometry().size();
        // The order of the two steps matters: the default is first cut to the screen, then raised
        // to the minimum, so the minimum wins on a small screen. With 1024 by 600 available, 1120
        // by 640 is cut to 1024 by 600 and then grows where the minimum is larger.
        EXPECT_EQ(studio->size(),
                  QSize(1120, 640).boundedTo(room).expandedTo(studio->minimumSize()));
        EXPECT_EQ(chat->size(), QSize(420, 720));
        studio->setGeometry(40, 60, 1000, 700);
        // Reads back what the window really got, which may differ from the requested geometry.
        movedStudio = studio->geometry();
        studio->close();
    }
    for (const char* key : {"Quillmarrow.main", "Quillmarrow.studio"}) {
        EXPECT_TRUE(f.settings.stringValue(key)) << key;
    }
    auto app = launch();
    EXPECT_EQ(app->mainWindow()->size(), resizedMain);
    // Only the size is compared, as the position is up to the window system.
    EXPECT_EQ(app->windows().openWindow("qm-studio")->geometry().size(), movedStudio.size());
    EXPECT_EQ(app->windows().openWindow("qm-chat")->size(), QSize(420, 720));
}

// The shell's own slots on a first start: no guide opens until there is one, so the audio
// devices are offered; the cue editor is the real one, in a window-modal sheet.
TEST_F(ShellWindows, TheShellsPlaceholderSlotsNeverHoldTheMainWindow) {
    f.settings.setBool("Quillmarrow.onboardingDone", false);
    QuillmarrowApp app(f.environment(), placeholderSlots());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.mainWindow()));
    // Lets start-up work queued behind the first exposure run before its results are checked.
    QCoreApplication::processEvents();
    auto* view = qobject_cast<MainView*>(app.mainWindow()->centralWidget());
    ASSERT_TRUE(view);
    EXPECT_FALSE(app.model().settings().showOnboarding());
    EXPECT_EQ(view->sheets()->onboardingSheet(), nullptr);
    // The first-run flag stays false, so a guide that was not shown is not counted as seen.
    EXPECT_EQ(f.settings.boolValue("Quillmarrow.onboardingDone"), false);
    EXPECT_TRUE(view->installAlert());

    // Setting the pending edit in the model is what opens the sheet; the sheet is expected at
    // once, with no pass through the event loop.
    app.model().cues().setPendingFireGraphicEdit(FireGraphic{});
    QDialog* cueSheet = view->sheets()->cueEditorSheet();
    ASSERT_TRUE(cueSheet);
    EXPECT_TRUE(cueSheet->findChild<FireGraphicEditor*>());
    EXPECT_EQ(cueSheet->windowModality(), Qt::WindowModal);
    cueSheet->reject();
    // Dismissing the sheet must clear the pending edit too, so that model and window agree.
    EXPECT_FALSE(app.model().cues().pendingFireGraphicEdit());
}

// The shell's own settings slot: "Settings…" shows the settings view at its own size, and the
// window keeps the chosen tab when it is closed and opened again.
TEST_F(ShellWindows, SettingsShowsTheSettingsViewAndKeepsItsTab) {
    std::vector<OpenPanelRequest> asked;
    // Set before the app is built. It records the request and returns no files, as if the user had
    // cancelled, so the click below opens no dialog and imports nothing.
    f.ports.openPanel = [&](const OpenPanelRequest& request) {
        asked.push_back(request);
        return std::vector<std::filesystem::path>{};
    };
    QuillmarrowApp app(f.environment(), placeholderSlots());
    QAction* settings = nullptr;
    // The application menu is the first menu found under the menu bar, and the action is picked by
    // its visible text.
    for (QAction* action : app.mainWindow()->menuBar()->findChild<QMenu*>()->actions())
        if (action->text() == "Settings…") settings = action;
    ASSERT_TRUE(settings);
    settings->trigger();
    QWidget* window = app.windows().window("settings");
    ASSERT_TRUE(window);
    auto* view = window->findChild<SettingsView*>("SettingsView");
    ASSERT_TRUE(view);
    EXPECT_EQ(window->width(), SettingsView::kWidth);
    EXPECT_GE(window->height(), SettingsView::kAIMinimumHeight);
    EXPECT_LE(window->height(), window->screen()->availableGeometry().height())
        << "a pane taller than the screen scrolls";
    // The AI tab holds the setup panel itself.
    ASSERT_TRUE(view->findChild<AISetupPanel*>());
    // The scene-collection import asks for one JSON file.
    ASSERT_TRUE(view->general()->importButton());
    view->general()->importButton()->click();
    // The panel is asked for during the click itself, exactly once.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].contentKind, "application/json");
    view->setCurrentIndex(4);
    window->close();
    settings->trigger();
    // The same pointer after reopening shows that the settings view is kept, unlike the studio's
    // content, and the tab index is kept with it.
    EXPECT_EQ(window->findChild<SettingsView*>("SettingsView"), view);
    EXPECT_EQ(view->currentIndex(), 4);
}

TEST(WindowFrameAutosave, AStoredValueTheWindowRefusesGivesTheDefaultSize) {
    test::kitApplication();
    test::ScopedDataDir data;
    Settings settings(data.path() / "preferences.json");
    // None of these strings restores a frame, so the window must end up at the default of 420 by
    // 720. Window and autosave are new on each pass, so no size carries over.
    for (const char* stored : {"not base64 !!", "AAAA", ""}) {
        SCOPED_TRACE(stored);
        settings.setString("Quillmarrow.chat", stored);
        QWidget window;
        WindowFrameAutosave autosave(window, settings, "Quillmarrow.chat", {420, 720});
        EXPECT_EQ(window.size(), QSize(420, 720));
    }
    // A value of another type under the key, a number in place of a string, must also lead to the
    // default size.
    settings.setInt("Quillmarrow.chat", 7);
    QWidget window;
    WindowFrameAutosave autosave(window, settings, "Quillmarrow.chat", {420, 720});
    EXPECT_EQ(window.size(), QSize(420, 720));
}

TEST_F(ShellWindows, TheApplicationMenuHoldsSettingsAndQuit) {
    auto app = launch();
    QMenu* menu = app->mainWindow()->menuBar()->findChild<QMenu*>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Quillmarrow");
    QAction* settings = nullptr;
    QAction* quit = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "Settings…") settings = action;
        if (action->text() == "Quit Quillmarrow") quit = action;
    }
    // Both pointers start as null and are set by text, so a renamed or missing entry stops the
    // test before it is dereferenced.
    ASSERT_TRUE(settings && quit);
    EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    settings->trigger();
    ASSERT_TRUE(app->windows().window("settings"));
    EXPECT_TRUE(app->windows().window("settings")->isVisible());
}

// Counts what the updater tells the user, whether an offer or a message. Just the text of messages
// is kept.
struct CountingUpdatePresenter final : UpdatePresenter {
    void showUpdateAvailable(const QString&, const QUrl&) override { ++shown; }
    void showUpdateMessage(const QString& message) override {
        ++shown;
        last = message;
    }
    int shown = 0;
    QString last;
};

TEST_F(ShellWindows, TheUpdaterIsMadeByTheFirstCheckOnceAndEachCheckRuns) {
    auto app = launch();
    auto presenter = std::make_unique<CountingUpdatePresenter>();
    // The raw pointer is taken before ownership moves to the app, and it is used while the app is
    // alive.
    auto* said = presenter.get();
    app->configureUpdates(std::move(presenter), {});
    // Configuring alone makes no updater; that waits for the first check.
    EXPECT_EQ(app->updaterManager(), nullptr);

    QAction* check = nullptr;
    for (QAction* action : app->mainWindow()->menuBar()->findChild<QMenu*>()->actions())
        if (action->text() == "Check for Updates…") check = action;
    ASSERT_TRUE(check);
    check->trigger();
    UpdaterManager* manager = app->updaterManager();
    ASSERT_TRUE(manager);
    // The address is kept to show that the second check reuses the controller and does not replace
    // it.
    UpdateController* controller = &manager->controller();
    check->trigger();
    EXPECT_EQ(app->updaterManager(), manager);
    EXPECT_EQ(&manager->controller(), controller);
    // Two triggers start two checks, and each reports once, so a repeated check is not swallowed
    // even though the manager is shared.
    EXPECT_EQ(controller->checksStarted(), 2);
    EXPECT_EQ(said->shown, 2);
    EXPECT_EQ(said->last, "No update feed is configured.");
}

}  // namespace
}  // namespace qm
