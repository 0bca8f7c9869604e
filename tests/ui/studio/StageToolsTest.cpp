/*
 * Drives the studio's stage action bar and cue header over a whole application model and checks
 * which buttons, texts and colours they show as the staged item, its cues and the deck change.
 * Both widgets are built over the same studio model, so a press on one is confirmed through the
 * other or through the stores, the cue controller and the switchers. Changes reach the widgets
 * when the fixture settles, so a settle stands between a change and the look at a widget. The last
 * test stands apart: it uses real top-level windows to check where the cue editor opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "GoldenImage.h"
#include "StudioFixture.h"
#include "app/CueController.h"
#include "control/deck/DeckStore.h"
#include "media/FireGraphicStore.h"
#include "switcher/SwitcherEngine.h"
#include "ui/kit/Theme.h"
#include "ui/main/MainWindowSheets.h"
#include "ui/studio/CueHeader.h"
#include "ui/studio/StageActionBar.h"

namespace qm {
namespace {

using test::PictureSource;

class StageToolsTest : public testing::Test {
  protected:
    // The selection comes last, once the source, the deck and both widgets exist, so each test
    // starts with one staged still that has no cue and an active deck without tiles.
    void SetUp() override {
        model().library().registerSource(std::make_shared<PictureSource>("still:a", "Card"));
        model().deckStore().addDeck("Show");
        bar = std::make_unique<StageActionBar>(studio());
        header = std::make_unique<CueHeader>(studio());
        bar->resize(900, 40);
        bar->show();
        header->resize(320, 80);
        header->show();
        studio().setSelectedID("still:a");
        s.settle();
    }
    // Runs before the members are destroyed, so both widgets go while the models they were built
    // over are still whole.
    void TearDown() override {
        bar.reset();
        header.reset();
    }
    // Keeps the bar's own order, so comparing the whole list catches a moved or extra button as
    // well as a lost one.
    QStringList shown() const {
        QStringList texts;
        for (const QPushButton* button : bar->buttons()) texts << button->text();
        return texts;
    }
    // Finds the button by its text on every call, so no pointer is held across a settle that may
    // replace buttons. The assertion returns from this helper alone: after a missing button the
    // calling test is marked failed but runs on.
    void press(const QString& text) {
        QPushButton* button = bar->button(text);
        ASSERT_TRUE(button) << text.toStdString();
        button->click();
        s.settle();
    }
    // Changes a copy of the first layer and writes it back, so the layer keeps its id and other
    // values. The stage must hold a layer, since front() on an empty list is undefined.
    void moveStaged(Point center) {
        LayerState layer = stage().previewScene().layers.front();
        layer.center = center;
        stage().updateLayer(layer);
    }
    std::size_t tileCount() { return model().deckStore().activeDeck()->tiles.size(); }
    AppModel& model() { return s.model(); }
    MediaStudioModel& studio() { return *s.studio; }
    // The studio's own switcher, separate from model().switcher(), which carries the main preview
    // and program.
    SwitcherEngine& stage() { return model().studioSwitcher(); }

    test::StudioFixture s;
    std::unique_ptr<StageActionBar> bar;
    std::unique_ptr<CueHeader> header;
};

TEST_F(StageToolsTest, WithoutACueOnlyMakeDeckCueAndNoHeader) {
    EXPECT_EQ(shown(), (QStringList{"Make deck cue", "Add as layer", "Transition builder", "Create",
                                    "Restart"}));
    EXPECT_EQ(bar->button("Make deck cue")->toolTip(),
              "Turn this staged composition into an instant-fire deck tile");
    EXPECT_EQ(bar->button("Restart")->toolTip(), "Kick a wedged source");
    // SetUp called show() on the header, so it must have hidden itself for want of a cue.
    EXPECT_FALSE(header->isVisible());

    // Nothing staged: no tools at all.
    studio().setSelectedID(std::nullopt);
    s.settle();
    EXPECT_TRUE(bar->buttons().empty());
}

TEST_F(StageToolsTest, ACueIsMadeTestFiredFromTheStageDismissedAndDeckedOnce) {
    press("Make deck cue");
    ASSERT_EQ(cuesUsing(model(), "still:a").size(), 1u);
    EXPECT_EQ(tileCount(), 1u);
    EXPECT_EQ(shown(), (QStringList{"Test fire", "Cue settings", "New cue", "Add as layer",
                                    "Transition builder", "Create", "Restart"}));
    EXPECT_TRUE(header->isVisible());
    ASSERT_TRUE(header->title());
    EXPECT_FALSE(header->picker());
    const Uuid first = cuesUsing(model(), "still:a").front().id;

    // The layer moves after the cue was made, so finding this centre in the fired layer proves
    // that a test fire takes the placement from the stage as it is now.
    moveStaged({0.2, 0.3});
    EXPECT_EQ(bar->button("Test fire")->palette().color(QPalette::Button),
              themeColor(ThemeColor::teal));
    press("Test fire");
    ASSERT_TRUE(model().cues().fireLayers().contains(first));
    EXPECT_EQ(model().cues().fireLayers().at(first).center, (Point{0.2, 0.3}));
    ASSERT_TRUE(bar->button("Dismiss"));
    EXPECT_EQ(bar->button("Dismiss")->palette().color(QPalette::Button),
              themeColor(ThemeColor::red));
    press("Dismiss");
    EXPECT_FALSE(model().cues().activeFireIDs().contains(first));
    ASSERT_TRUE(bar->button("Test fire"));

    // Off the deck it is offered again, once.
    model().deckStore().removeTile(model().deckStore().activeDeck()->tiles.front().id);
    s.settle();
    ASSERT_TRUE(bar->button("Add to deck"));
    EXPECT_EQ(bar->button("Add to deck")->toolTip(),
              "Put a tile for this cue back on the active deck");
    // The cue's first tile has just been removed, so the count goes from 0 to 1 here. The button
    // then disappears, which keeps a second press from adding another tile.
    press("Add to deck");
    EXPECT_EQ(tileCount(), 1u);
    EXPECT_FALSE(bar->button("Add to deck"));

    // The button only leaves a pending edit in the cue controller. Turning that into an open
    // editor is covered by the last test.
    press("Cue settings");
    ASSERT_TRUE(model().cues().pendingFireGraphicEdit());
    EXPECT_EQ(model().cues().pendingFireGraphicEdit()->id, first);
}

TEST_F(StageToolsTest, TwoCuesMakeAPickerThatMovesTheHeaderTheFireTargetAndTheDeckTest) {
    press("Make deck cue");
    press("New cue");
    // A copy taken before the edits below. Index 0 is the older cue and index 1 the new one, and
    // the picker is expected to use the same order.
    const auto cues = cuesUsing(model(), "still:a");
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(tileCount(), 2u);
    EXPECT_EQ(studio().state().selectedCueID, cues[1].id);

    // The copy keeps the cue's id, so the upsert below rewrites that cue and does not add a third.
    FireGraphic second = cues[1];
    second.name = "Second & Last";
    second.enterMove = LayerAnimation::Move::pop;
    second.exitMove = LayerAnimation::Move::fade;
    second.durationSeconds = 8;
    (void)model().fireStore().upsert(second);
    // The second cue's tile goes: only its header shows "Add to deck".
    model().deckStore().removeTile(model().deckStore().activeDeck()->tiles.back().id);
    s.settle();
    ASSERT_TRUE(header->picker());
    EXPECT_LE(header->picker()->maximumWidth(), 160);
    EXPECT_EQ(header->picker()->currentText(), "Second & Last") << "shown as it is";
    // Built from the values set above: pop gives "Pop (scale) in", fade gives "Fade out" and 8
    // seconds gives "8s".
    EXPECT_EQ(header->summary()->text(), "Pop (scale) in · Fade out · 8s");
    EXPECT_TRUE(bar->button("Add to deck"));

    header->picker()->setCurrentIndex(0);
    // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the test
    // sends it by hand.
    emit header->picker()->activated(0);
    s.settle();
    EXPECT_EQ(studio().state().selectedCueID, cues[0].id);
    EXPECT_EQ(header->picker()->currentIndex(), 0);
    EXPECT_EQ(header->summary()->text(), cueSummary(cues[0]));
    // Only the second cue lost its tile; the first is still on the deck.
    EXPECT_FALSE(bar->button("Add to deck"));
    press("Test fire");
    EXPECT_TRUE(model().cues().activeFireIDs().contains(cues[0].id));
    EXPECT_FALSE(model().cues().activeFireIDs().contains(cues[1].id));

    header->settingsButton()->click();
    ASSERT_TRUE(model().cues().pendingFireGraphicEdit());
    EXPECT_EQ(model().cues().pendingFireGraphicEdit()->id, cues[0].id);
}

TEST_F(StageToolsTest, AddAsLayerAndTheBuilderLeaveTheStageLayerAsItWas) {
    // Remembered to show that adding to the main preview leaves the stage's layer in place and
    // does not move or replace it.
    const Uuid stageLayer = stage().previewScene().layers.front().id;
    press("Add as layer");
    ASSERT_EQ(model().switcher().previewScene().layers.size(), 1u);
    EXPECT_EQ(model().switcher().previewScene().layers.front().sourceID, "still:a");
    EXPECT_EQ(stage().previewScene().layers.front().id, stageLayer);
    press("Transition builder");
    EXPECT_EQ(studio().state().pane, StudioPane::builder);
    // The staged item becomes the draft's single track, and the selection is cleared as the
    // builder takes over.
    ASSERT_EQ(studio().draft().tracks().size(), 1u);
    EXPECT_FALSE(studio().state().selectedID);
}

TEST_F(StageToolsTest, GoldensOfTheBarWithACueOnAirAndOfTheHeaderWithItsPicker) {
    press("Make deck cue");
    press("New cue");
    press("Test fire");
    // The bar's height depends on its width, so it is asked for the height that goes with 700
    // before the picture is taken.
    bar->resize(700, bar->heightForWidth(700));
    s.settle();
    EXPECT_TRUE(test::matchesGolden(bar->grab().toImage(), "stage-bar-on-air"));
    header->resize(320, header->sizeHint().height());
    s.settle();
    EXPECT_TRUE(test::matchesGolden(header->grab().toImage(), "cue-header-picker"));
}

TEST(CueEditorSheet, OpensOnTheRaisedMainWindow) {
    test::StudioFixture s;
    QWidget main;
    main.resize(400, 300);
    main.show();
    QWidget studioWindow;
    studioWindow.resize(300, 200);
    studioWindow.show();
    studioWindow.activateWindow();
    // The studio window must really be active first; otherwise the main window being active at the
    // end would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&studioWindow));
    AppModel& model = s.model();
    // The factory returns a plain label in place of the real editor, as the test is about the
    // sheet's parent and the active window. Being declared after the main window, the sheets are
    // destroyed before it.
    MainWindowSheets sheets({model.settings(), model.cues(), model.streamingController(),
                             model.fireStore(), model.overlayStore()},
                            main, {},
                            [](FireGraphicStore&, OverlayStore&, const FireGraphic&,
                               std::function<void()>) { return new QLabel("Editor"); });
    FireGraphic cue;
    cue.name = "Lower third";
    (void)s.model().fireStore().upsert(cue);
    s.model().cues().setPendingFireGraphicEdit(cue);
    ASSERT_TRUE(sheets.cueEditorSheet());
    EXPECT_EQ(sheets.cueEditorSheet()->parentWidget(), &main);
    // Either window may end up active, the main one or the sheet on top of it, so both count.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main) ||
                QApplication::activeWindow() == sheets.cueEditorSheet());
}

}  // namespace
}  // namespace qm
