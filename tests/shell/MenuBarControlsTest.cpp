/*
 * Triggers the tray menu's actions on a launched app and checks the effect on the windows, the
 * model and the menu itself. The fixture starts the app before each test body. Actions are looked
 * up again by their text after a change, because the menu is rebuilt from the model's state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include "QtEvents.h"
#include "TrayFixture.h"
#include "outputs/StreamDestinationStore.h"
#include "ui/panels/FloatingPanel.h"

namespace qm {
namespace {

class MenuBarControlsTest : public test::TrayFixture {
  protected:
    MenuBarControlsTest() { launch(); }
};

TEST_F(MenuBarControlsTest, OpenBringsTheHiddenMainWindowBackAndNdiTogglesOnce) {
    app->mainWindow()->hide();
    action("Open Quillmarrow")->trigger();
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return QApplication::activeWindow() == app->mainWindow(); }, 5));

    // Without an NDI runtime the toggle fails once, and the rebuilt switch shows it off.
    const auto logged = app->model().messageLog().lines().size();
    action("NDI Output")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->model().messageLog().lines().size(), logged + 1);
    EXPECT_FALSE(app->model().ndi().ndiSending());
    EXPECT_FALSE(action("NDI Output")->isChecked());
}

TEST_F(MenuBarControlsTest, TheVirtualCameraSwitchSetsTheModelAndReplayFollowsItsSetting) {
    // The starting value is read first, so the test holds whichever way the setting begins.
    const bool was = app->model().settings().virtualCameraEnabled();
    action("Virtual Camera")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->model().settings().virtualCameraEnabled(), !was);
    EXPECT_EQ(action("Virtual Camera")->isChecked(), !was);
    app->model().settings().setReplayEnabled(false);
    controls->rebuild();
    EXPECT_FALSE(action("Save Replay")->isEnabled());
}

TEST_F(MenuBarControlsTest, AnAmpersandInADestinationsNameIsShownAsItIs) {
    StreamDestination destination;
    destination.name = "A&B";
    app->model().streamStore().add(destination);
    controls->rebuild();
    // Qt takes a single "&" in an action's text as a mnemonic marker, so "A&B" has to be written
    // "A&&B" to show one ampersand.
    EXPECT_TRUE(action("Go Live: A&&B"));
}

TEST_F(MenuBarControlsTest, MiniModeTwiceEntersAndLeaves) {
    app->mainWindow()->show();
    choose("Mini Mode");
    EXPECT_TRUE(model().presenting().miniMode());
    EXPECT_FALSE(app->mainWindow()->isVisible());
    // Counts the visible floating panels among all top-level windows; each match adds 1, and the
    // cast drops windows of other types. Mini mode should swap the main window for exactly one of
    // them.
    const auto panels = [] {
        int shown = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            shown += qobject_cast<FloatingPanel*>(window) && window->isVisible();
        return shown;
    };
    EXPECT_EQ(panels(), 1);

    choose("Mini Mode");
    EXPECT_FALSE(model().presenting().miniMode());
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(panels(), 0);
}

}  // namespace
}  // namespace qm
