#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "MainWindowFixture.h"
#include "scene/MixerScene.h"
#include "switcher/SwitcherEngine.h"
#include "ui/main/TransitionControls.h"

namespace qm {
namespace {

MixerScene sceneNamed(const std::string& name) {
    MixerScene scene;
    scene.name = name;
    scene.layers.push_back(LayerState("camera:" + name));
    return scene;
}

class TransitionControlsTest : public testing::Test {
  protected:
    void SetUp() override {
        model = &fixture.f.build();
        switcher = &model->switcher();
        switcher->setScene(sceneNamed("onAir"), false);
        switcher->setScene(sceneNamed("staged"), true);
        window.resize(400, 300);
        controls = new TransitionControls(*model, *switcher, fixture.viewSettings, &window);
        field = new QLineEdit(&window);
        field->move(0, 250);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    std::string program() const { return switcher->programScene().name; }
    void finish() { fixture.f.queue.advance(2); }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    SwitcherEngine* switcher = nullptr;
    QWidget window;
    TransitionControls* controls = nullptr;
    QLineEdit* field = nullptr;
};

TEST_F(TransitionControlsTest, TakeRunsTheTransitionAndStaysDisabledUntilItEnds) {
    ASSERT_TRUE(controls->takeButton());
    switcher->setSelectedTransition(TransitionKind::crossfade);
    QTest::mouseClick(controls->takeButton(), Qt::LeftButton);
    EXPECT_TRUE(switcher->isTransitioning());
    EXPECT_FALSE(controls->takeButton()->isEnabled());
    // CUT during the transition changes nothing.
    QTest::mouseClick(controls->cutButton(), Qt::LeftButton);
    EXPECT_TRUE(switcher->isTransitioning());
    finish();
    EXPECT_FALSE(switcher->isTransitioning());
    EXPECT_TRUE(controls->takeButton()->isEnabled());
    EXPECT_EQ(program(), "staged");
}

TEST_F(TransitionControlsTest, SpaceTakesAndCtrlReturnCutsButALineEditKeepsItsSpace) {
    controls->cutButton()->setFocus();
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(switcher->isTransitioning());
    EXPECT_EQ(program(), "staged");

    QTest::keyClick(controls->takeButton(), Qt::Key_Space);
    EXPECT_TRUE(switcher->isTransitioning());
    finish();
    EXPECT_EQ(program(), "onAir");

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(field->text(), " ");
    EXPECT_FALSE(switcher->isTransitioning());
    EXPECT_EQ(program(), "onAir");
}

TEST_F(TransitionControlsTest, OutsideStudioModeTheButtonsAndTheirKeysAreGone) {
    switcher->setStudioMode(false);
    EXPECT_FALSE(controls->takeButton());
    EXPECT_FALSE(controls->cutButton());
    const std::string before = program();
    QTest::keyClick(&window, Qt::Key_Space);
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(switcher->isTransitioning());
    EXPECT_EQ(program(), before);

    switcher->setStudioMode(true);
    ASSERT_TRUE(controls->takeButton());
    EXPECT_TRUE(controls->takeButton()->isVisible());
}

TEST_F(TransitionControlsTest, TheVerticalMonitorSwitchWritesTheViewSetting) {
    const QList<QCheckBox*> toggles = controls->findChildren<QCheckBox*>();
    ASSERT_EQ(toggles.size(), 2);
    const bool before = fixture.viewSettings.flag(ViewFlag::showVerticalCanvas);
    toggles[1]->click();
    EXPECT_EQ(fixture.viewSettings.flag(ViewFlag::showVerticalCanvas), !before);
    toggles[0]->click();
    EXPECT_FALSE(switcher->studioMode());
}

}  // namespace
}  // namespace qm
