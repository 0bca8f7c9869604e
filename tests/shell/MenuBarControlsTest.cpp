#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "QtEvents.h"
#include "shell/MenuBarControls.h"
#include "outputs/StreamDestinationStore.h"
#include "shell/QuillmarrowApp.h"

namespace qm {
namespace {

class MenuBarControlsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::kitApplication(); }
    MenuBarControlsTest() {
        app = std::make_unique<QuillmarrowApp>(f.environment(), placeholderSlots());
        controls =
            std::make_unique<MenuBarControls>(app->model(), [this] { app->openQuillmarrow(); });
    }
    ~MenuBarControlsTest() override {
        controls.reset();
        app.reset();
    }
    QAction* action(const QString& text) {
        for (QAction* a : controls->menu().actions())
            if (a->text() == text) return a;
        return nullptr;
    }

    test::AppModelFixture f;
    std::unique_ptr<QuillmarrowApp> app;
    std::unique_ptr<MenuBarControls> controls;
};

TEST_F(MenuBarControlsTest, OpenBringsTheHiddenMainWindowBackAndNdiTogglesOnce) {
    app->mainWindow()->hide();
    action("Open Quillmarrow")->trigger();
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return QApplication::activeWindow() == app->mainWindow(); }, 5));

    // Without an NDI runtime the toggle fails once, and the rebuilt switch shows it off.
    const auto logged = app->model().log().size();
    action("NDI Output")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->model().log().size(), logged + 1);
    EXPECT_FALSE(app->model().ndiSending());
    EXPECT_FALSE(action("NDI Output")->isChecked());
}

TEST_F(MenuBarControlsTest, TheVirtualCameraSwitchSetsTheModelAndReplayFollowsItsSetting) {
    const bool was = app->model().virtualCameraEnabled();
    action("Virtual Camera")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->model().virtualCameraEnabled(), !was);
    EXPECT_EQ(action("Virtual Camera")->isChecked(), !was);
    app->model().setReplayEnabled(false);
    controls->rebuild();
    EXPECT_FALSE(action("Save Replay")->isEnabled());
}

TEST_F(MenuBarControlsTest, AnAmpersandInADestinationsNameIsShownAsItIs) {
    StreamDestination destination;
    destination.name = "A&B";
    app->model().streamStore().add(destination);
    controls->rebuild();
    EXPECT_TRUE(action("Go Live: A&&B"));
}

}  // namespace
}  // namespace qm
