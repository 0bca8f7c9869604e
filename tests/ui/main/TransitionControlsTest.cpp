#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include "MainWindowFixture.h"
#include "scene/MixerScene.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"
#include "ui/main/TransitionControls.h"
#include "ui/main/TransitionMenu.h"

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

TEST_F(TransitionControlsTest, EachBuiltInSetsItsKindAndDurationEvenAfterTheSliderMoved) {
    const std::pair<TransitionKind, double> cases[] = {
        {TransitionKind::cut, 0.5},       {TransitionKind::crossfade, 0.5},
        {TransitionKind::slide, 0.5},     {TransitionKind::shrinkToCorner, 0.8},
        {TransitionKind::matchMove, 0.6},
    };
    QComboBox& picker = controls->transitionPicker();
    for (const auto& [kind, duration] : cases) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        controls->durationSlider().setValue(170);
        EXPECT_DOUBLE_EQ(switcher->transitionDuration(), 1.7);
        const int index = picker.findData(QString::fromStdString(std::string(rawValue(kind))));
        ASSERT_GE(index, 0);
        picker.setCurrentIndex(index);
        emit picker.activated(index);
        EXPECT_EQ(switcher->selectedTransition(), kind);
        EXPECT_DOUBLE_EQ(switcher->transitionDuration(), duration);
        EXPECT_EQ(controls->durationRow().isVisibleTo(controls), kind != TransitionKind::cut);
    }
}

TEST_F(TransitionControlsTest, CustomTokensSelectOnlyKnownTransitionsAndADeletedOneStays) {
    EXPECT_EQ(transitionMenuEntries({}).size(), 5u);
    for (const auto& entry : transitionMenuEntries({})) EXPECT_FALSE(entry.dividerBefore);
    EXPECT_EQ(controls->transitionPicker().count(), 5);

    CustomTransition custom;
    custom.name = "Swoosh";
    model->transitionStore().upsert(custom);
    const auto customs = model->transitionStore().transitions();
    const auto entries = transitionMenuEntries(customs);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[5], (TransitionMenuEntry{"Swoosh", "custom:" + custom.id.toString(), true}));
    EXPECT_EQ(controls->transitionPicker().count(), 7);  // with the divider

    switcher->setSelectedTransition(TransitionKind::slide);
    switcher->setTransitionDuration(1.2);
    for (const std::string& token : std::vector<std::string>{
             "custom:not-a-uuid", "custom:" + Uuid::generate().toString(), "Crossfade", "deck"}) {
        SCOPED_TRACE(token);
        applySelectionToken(*switcher, customs, token);
        EXPECT_FALSE(switcher->selectedCustomTransition());
        EXPECT_EQ(switcher->selectedTransition(), TransitionKind::slide);
    }
    applySelectionToken(*switcher, customs, "custom:" + custom.id.toString());
    ASSERT_TRUE(switcher->selectedCustomTransition());
    EXPECT_EQ(switcher->selectedTransition(), TransitionKind::slide);
    EXPECT_DOUBLE_EQ(switcher->transitionDuration(), 1.2);
    EXPECT_FALSE(controls->durationRow().isVisibleTo(controls));
    EXPECT_EQ(controls->transitionPicker().currentText(), "Swoosh");

    model->transitionStore().setTransitions({});
    EXPECT_EQ(selectionToken(*switcher), "custom:" + custom.id.toString());
    EXPECT_EQ(controls->transitionPicker().currentIndex(), -1);
}

}  // namespace
}  // namespace qm
