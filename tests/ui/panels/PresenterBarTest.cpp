/*
 * Tests the presenter bar's controls, window behaviour and rendered look. Controls are found by
 * object name and clicked, and the effect is read from the recorded action calls, the engine, the
 * ink store or the widgets. A target decides which controls are on show, so most tests set one
 * first. Mode and target changes show in the bar at once, while zoom steps made directly on the
 * engine appear only after the fixture's queue is advanced to the next refresh.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "PresenterFixture.h"
#include "RecordingBarActions.h"
#include "TempDir.h"
#include "base/Settings.h"
#include "ui/panels/BarButton.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/InkSwatch.h"
#include "ui/panels/PresenterBarController.h"
#include "ui/panels/PresenterBarView.h"

namespace qm {
namespace {

using Mode = PresenterEngine::Mode;
using test::RecordingBarActions;

class PresenterBarTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::kitApplication(); }
    PresenterBarTest() { bar = makeBar(); }

    // Each bar is built over the same settings, so a second one finds what the first one stored.
    // The call also points actions at the new bar's recorder, which the bar owns.
    std::unique_ptr<PresenterBarController> makeBar() {
        auto made = std::make_unique<PresenterBarController>(settings, p.queue, p.clock);
        auto recording = std::make_unique<RecordingBarActions>(p);
        actions = recording.get();
        made->setActions(std::move(recording));
        made->show();
        return made;
    }
    template <class T = QWidget>
    T* control(const char* name) {
        return bar->view()->findChild<T*>(name);
    }
    // isVisibleTo asks whether the control would show if the panel did, so the result does not
    // depend on the panel's own state. A name that matches no control counts as not shown.
    bool shown(const char* name) {
        auto* widget = control(name);
        return widget && widget->isVisibleTo(bar->panel());
    }
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }
    // A window target carries no display id, which is what makes the bar ask for a display share
    // before drawing.
    void windowTarget() { p.engine->setTarget("window:12", std::nullopt, "Slides"); }
    void displayTarget() { p.engine->setTarget("display:3", 3u, "Display 3"); }

    test::PresenterFixture p;
    test::TempDir dir;
    Settings settings{dir / "preferences.json"};
    RecordingBarActions* actions = nullptr;
    // Declared last so that it is destroyed first, while the settings, queue and clock it was
    // built from still exist.
    std::unique_ptr<PresenterBarController> bar;
};

TEST_F(PresenterBarTest, WithoutATargetOnlyTheHintShows) {
    EXPECT_TRUE(shown("noTarget"));
    for (auto* name : {"zoom", "pen", "hint", "undo", "snapshot"})
        EXPECT_FALSE(shown(name)) << name;
    const auto labels = control("noTarget")->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[1]->text(), "Add a screen source to Program to zoom");
}

TEST_F(PresenterBarTest, AWindowTargetNeedsADisplayShareToDraw) {
    windowTarget();
    EXPECT_FALSE(shown("noTarget"));
    for (auto* name : {"zoom", "pen", "highlighter", "laser", "arrow", "box", "spotlight", "hint",
                       "swatch0", "strokeSize", "undo", "clear", "snapshot"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_EQ(control<QLabel>("hint")->text(), "draw needs a display share");
    // At factor 1 outside interactive zoom, the readout and the zoom steps stay out.
    for (auto* name : {"readout", "zoomOut", "zoomIn", "fullFrame"}) EXPECT_FALSE(shown(name));

    displayTarget();
    EXPECT_FALSE(shown("hint"));
}

TEST_F(PresenterBarTest, TheZoomButtonBringsTheReadoutWhichFollowsOnTheRefresher) {
    displayTarget();
    click("zoom");
    // The actions record the call and also carry it out on the fixture, which is why the engine
    // then stands at factor 2 and the readout shows it.
    EXPECT_EQ(actions->calls, std::vector<std::string>{"togglePresenterZoom"});
    EXPECT_EQ(control<QToolButton>("zoom")->text(), "Zooming…");
    EXPECT_TRUE(control<BarButton>("zoom")->isTinted());
    for (auto* name : {"readout", "zoomOut", "zoomIn", "fullFrame"}) EXPECT_TRUE(shown(name));
    EXPECT_EQ(control<QLabel>("readout")->text(), "2.0×");

    // Zoom steps act on the engine, which announces nothing: the refresher brings the text.
    click("zoomOut");
    EXPECT_DOUBLE_EQ(p.engine->zoomState().targetFactor, 2 * PresenterEngine::kStepOut);
    EXPECT_EQ(control<QLabel>("readout")->text(), "2.0×");
    p.queue.advance(PresenterBarController::kRefreshInterval);
    // 2 × kStepOut is shown with one decimal place, as 1.4×.
    EXPECT_EQ(control<QLabel>("readout")->text(), "1.4×");
    EXPECT_EQ(PresenterBarView::factorText(1.4190675485932571), "1.4×");

    click("fullFrame");
    EXPECT_EQ(actions->calls.back(), "resetPresenterZoom");
}

TEST_F(PresenterBarTest, TheTintFollowsTheModeAndTheRingTheInkColour) {
    displayTarget();
    click("laser");
    EXPECT_EQ(actions->calls.back(), "setPresenterMode " + std::to_string(int(Mode::laser)));
    for (auto* name : {"pen", "highlighter", "laser", "arrow", "box", "spotlight"})
        EXPECT_EQ(control<BarButton>(name)->isTinted(), std::string(name) == "laser") << name;

    EXPECT_TRUE(control<InkSwatch>("swatch0")->isCurrent());
    click("swatch2");
    EXPECT_EQ(p.engine->inkColor(), PresenterBarView::kPalette[2]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(control<InkSwatch>(qPrintable(QString("swatch%1").arg(i)))->isCurrent(), i == 2);
}

TEST_F(PresenterBarTest, StrokeSizeUndoClearAndSnapshot) {
    displayTarget();
    auto* menu = control<QToolButton>("strokeSize")->menu();
    QStringList names;
    // The widths are the checkable entries; anything else in the menu is left out of the
    // comparison.
    for (auto* action : menu->actions())
        if (action->isCheckable()) names << action->text();
    EXPECT_EQ(names, (QStringList{"Thin", "Medium", "Bold"}));
    // The last entry is Bold, the third width, so the engine's index becomes 2.
    menu->actions().back()->trigger();
    EXPECT_EQ(p.engine->inkWidthIndex(), 2);
    EXPECT_TRUE(menu->actions().back()->isChecked());

    InkStroke stroke;
    stroke.points = {{0.1, 0.1}};
    // Two strokes are committed so that undo can take one and still leave one for clear to remove.
    for (int i = 0; i < 2; ++i) {
        p.ink->beginStroke(stroke);
        p.ink->commitDraft(1);
    }
    click("undo");
    EXPECT_EQ(p.ink->liveStrokes(1).size(), 1u);
    click("clear");
    EXPECT_FALSE(p.ink->hasInk());
    click("snapshot");
    EXPECT_EQ(actions->calls.back(), "screenshot");
}

TEST_F(PresenterBarTest, TheBarKeepsItsMinimumSizeAndItsFrameAcrossRebuilds) {
    EXPECT_GE(bar->panel()->width(), 380);
    EXPECT_GE(bar->panel()->height(), 52);
    // A request below the minimum, here 100 × 20, has to end up at no less than 380 × 52.
    bar->panel()->resize(100, 20);
    EXPECT_GE(bar->panel()->width(), 380);
    EXPECT_GE(bar->panel()->height(), 52);
    EXPECT_EQ(bar->panel()->windowTitle(), "Presenter");
    EXPECT_TRUE(bar->panel()->windowFlags() & Qt::Tool);
    EXPECT_TRUE(bar->panel()->windowFlags() & Qt::WindowStaysOnTopHint);
    // Keeps the bar from taking the keyboard focus from the window being presented.
    EXPECT_TRUE(bar->panel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);

    bar->panel()->move(420, 310);
    const QRect moved = bar->panel()->geometry();
    bar->hide();
    // The new bar is built before the assignment destroys the old one, so the frame must already
    // be in the settings by then and cannot be left to the destructor.
    bar = makeBar();
    EXPECT_EQ(bar->panel()->geometry(), moved);
}

TEST_F(PresenterBarTest, ClosingTheWindowMarksItHiddenThenTellsTheModel) {
    std::vector<bool> visibleWhenTold;
    // Records the visibility at the moment of the call. A single false shows that the callback ran
    // once and after the bar had been marked hidden.
    bar->onClosed = [&] { visibleWhenTold.push_back(bar->isVisible()); };
    EXPECT_TRUE(bar->isVisible());
    bar->panel()->close();
    EXPECT_EQ(visibleWhenTold, std::vector<bool>{false});
    auto* panel = bar->panel();
    bar->show();
    EXPECT_EQ(bar->panel(), panel);  // built once, reused
}

TEST_F(PresenterBarTest, TheThreeLayoutsMatchTheirGoldens) {
    auto grab = [&] {
        // Pending layout and text changes are handled first, so the grabbed image shows the bar in
        // its final state.
        QCoreApplication::processEvents();
        return bar->panel()->grab().toImage();
    };
    EXPECT_TRUE(test::matchesGolden(grab(), "presenter-bar-no-target"));
    windowTarget();
    EXPECT_TRUE(test::matchesGolden(grab(), "presenter-bar-window-target"));
    displayTarget();
    click("zoom");
    EXPECT_TRUE(test::matchesGolden(grab(), "presenter-bar-zooming"));
}

}  // namespace
}  // namespace qm
