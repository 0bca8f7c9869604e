/*
 * Drives a TransitionBuilderTab with real clicks, key presses and slider moves, then checks what
 * its widgets show and what lands in the draft, the stage and the stores. The fixture's open()
 * builds the tab over the draft and stage that the tests also reach directly, so a test can change
 * one side and read the other. Sources and sounds that a test needs go into the model before
 * open(). One test carries a saved transition on through the main switcher to its rendered pixels,
 * another compares grabs of the tab with golden images, and the number formatting is tested
 * without a fixture.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "BuilderFixture.h"
#include "GoldenImage.h"
#include "media/SFXStore.h"
#include "ui/builder/BuilderChip.h"
#include "ui/builder/BuilderFormat.h"
#include "ui/builder/BuilderSoundRow.h"
#include "ui/builder/MovePresets.h"
#include "ui/builder/TransitionBuilderTab.h"
#include "ui/kit/ContinuousSlider.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/ViewSettings.h"
#include "ui/main/TransitionControls.h"

namespace qm {
namespace {

class TransitionBuilderTabTest : public test::BuilderFixture {
  protected:
    void TearDown() override {
        // The tab was built on the fixture's draft, stage and store. Members are destroyed only
        // after TearDown has returned, so without this reset the tab would still be alive while
        // the base fixture is taken down.
        tab.reset();
        BuilderFixture::TearDown();
    }
    // Takes the services as an argument so that a test can swap one of them, such as the sound
    // library. Calling it again replaces the previous tab.
    void open(BuilderServices services) {
        tab = std::make_unique<TransitionBuilderTab>(services, model().transitionStore(), draft,
                                                     stage());
        tab->resize(1000, 600);
        // isVisible() is true only when the widget and its parents are shown, so the visibility
        // checks depend on this call. Processing events then lets the first layout settle.
        tab->show();
        QCoreApplication::processEvents();
    }
    void open() { open(services()); }
    // Dereferences the tab, so it is valid only after open().
    TransitionBuilderController& c() { return tab->controller(); }

    std::unique_ptr<TransitionBuilderTab> tab;
};

TEST_F(TransitionBuilderTabTest, AnEmptyDraftShowsTheHeaderAndTheHint) {
    open();
    EXPECT_TRUE(tab->newButton()->isEnabled());
    EXPECT_FALSE(tab->presetsButton()->isEnabled());
    EXPECT_FALSE(tab->previewButton()->isEnabled());
    EXPECT_FALSE(tab->saveButton()->isEnabled());
    EXPECT_EQ(tab->saveButton()->text(), "Save");
    EXPECT_TRUE(tab->emptyHint()->isVisible());
    EXPECT_FALSE(tab->body()->isVisible());
    EXPECT_TRUE(tab->layerChips().empty());
    EXPECT_EQ(stage().previewScene().name, "Build");

    // The first layer swaps the hint for the body and unlocks the presets, but saving still waits
    // for a name.
    addLayer("wide");
    EXPECT_FALSE(tab->emptyHint()->isVisible());
    EXPECT_TRUE(tab->body()->isVisible());
    EXPECT_TRUE(tab->presetsButton()->isEnabled());
    EXPECT_FALSE(tab->saveButton()->isEnabled());
    // Blanks alone do not count as a name. Once "x" is typed the field holds "   x", and the store
    // receives exactly that, with its leading spaces kept.
    QTest::keyClicks(tab->nameField(), "   ");
    EXPECT_FALSE(tab->saveButton()->isEnabled());
    QTest::keyClicks(tab->nameField(), "x");
    EXPECT_TRUE(tab->saveButton()->isEnabled());
    tab->saveButton()->click();
    EXPECT_EQ(tab->saveButton()->text(), "Update");
    EXPECT_EQ(model().transitionStore().transitions().front().name, "   x");
    // After a save the button reads "Update" because the draft now belongs to a stored transition.
    // New breaks that tie, so the button goes back to "Save" and the name is cleared.
    tab->newButton()->click();
    EXPECT_EQ(tab->saveButton()->text(), "Save");
    EXPECT_TRUE(tab->nameField()->text().isEmpty());
}

TEST_F(TransitionBuilderTabTest, ThePresetMenuHasFourSectionsOfFourteenMoves) {
    open();
    addLayer("wide");
    QStringList shown;
    // Section titles are separators that carry text. The "# " prefix keeps them apart from the
    // moves in the flat list, so one comparison covers order, grouping and wording. A doubled
    // ampersand is how a Qt menu shows a single one.
    for (QAction* action : tab->presetsButton()->menu()->actions())
        shown << (action->isSeparator() ? "# " + action->text() : action->text());
    EXPECT_EQ(shown, (QStringList{"# Scale / spin", "Zoom in", "Spin in", "Pop, hold && fly out",
                                  "Bounce in && out", "Tumble away", "Blow out (zoom through)",
                                  "# Wipes", "Wipe →", "Wipe ←", "Wipe ↑", "Wipe ↓", "# Fly / drop",
                                  "Fly in, hold && out", "Drop, settle && out", "# Fade",
                                  "Fade flash", "Fade in, hold && out"}));
    // The index counts separators too: 0 is the "# Scale / spin" title, 1 "Zoom in", 2 "Spin in",
    // so 3 is "Pop, hold && fly out", which leaves the track with four stages.
    tab->presetsButton()->menu()->actions()[3]->trigger();
    EXPECT_EQ(tab->stageChips().size(), 4u);
}

TEST_F(TransitionBuilderTabTest, TheStageStripAndSlidersShowTheSelectedStage) {
    open();
    addLayer("wide");
    EXPECT_EQ(tab->stageHeader()->text(), "layer 1, stage 1 of 2 — sliders below apply to it");
    EXPECT_FALSE(tab->removeStageButton()->isVisible());
    EXPECT_FALSE(tab->matchButton()->isEnabled());
    EXPECT_TRUE(tab->stageChips()[0]->isSelected());

    // This is a copy, so nothing changes in the draft or on screen until setTracks() hands it
    // back.
    auto tracks = draft.tracks();
    BuilderStage third;
    tracks[0].stages[0].hold = 0.2;
    tracks[0].stages[0].toNext = 0.3;
    tracks[0].stages[1].hold = 0.3;
    tracks[0].stages[1].toNext = 0.4;
    tracks[0].stages.push_back(third);
    draft.setTracks(tracks);
    ASSERT_EQ(tab->stageChips().size(), 3u);
    // The holds and moves ahead of the third stage add up to 0.2 + 0.3 + 0.3 + 0.4 = 1.2 seconds,
    // the figure on its chip.
    EXPECT_EQ(tab->stageChips()[2]->face().subtitle, "1.2s");
    EXPECT_TRUE(tab->removeStageButton()->isVisible());

    // The last stage has no "To next"; its hold box is off limits.
    QTest::mouseClick(tab->stageChips()[2], Qt::LeftButton);
    EXPECT_EQ(tab->stageHeader()->text(), "layer 1, stage 3 of 3 — sliders below apply to it");
    EXPECT_FALSE(tab->toNextRow()->isVisible());
    EXPECT_FALSE(tab->holdHereBox()->isEnabled());
    QTest::mouseClick(tab->stageChips()[1], Qt::LeftButton);
    EXPECT_TRUE(tab->toNextRow()->isVisible());
    // The box acts on the selected stage, here the second one. The draft stores that stage's id
    // rather than its index, and the chip marks it with the pause symbol.
    tab->holdHereBox()->click();
    EXPECT_EQ(draft.holdStageID(), draft.tracks()[0].stages[1].id);
    EXPECT_EQ(tab->stageChips()[1]->face().trailingSymbol, "pause.fill");

    // The ends of the timing sliders store their ranges' ends.
    tab->holdSlider()->setValue(tab->holdSlider()->QSlider::maximum());
    tab->toNextSlider()->setValue(tab->toNextSlider()->QSlider::maximum());
    EXPECT_EQ(draft.tracks()[0].stages[1].hold, 5.0);
    EXPECT_EQ(draft.tracks()[0].stages[1].toNext, 4.0);
    EXPECT_EQ(tab->holdText()->text(), "5.0s");
    EXPECT_FALSE(tab->turnRow()->isVisible());  // not a 3D text
}

// Degrees and percentages are cut towards zero: -45.7 gives -45, and -0.5 gives 0 without a minus
// sign. 0.29 shows as 28% because 0.29 * 100 is just under 29 in floating point. Seconds are
// rounded instead, and 1.25, an exact tie in binary, goes to the even digit, 1.2.
TEST(BuilderFormatTest, NumbersDropOrRoundAsShown) {
    struct Case {
        QString shown;
        const char* expected;
    };
    const Case cases[] = {
        {truncatedDegrees(-45.7), "-45°"}, {truncatedDegrees(179.9), "179°"},
        {truncatedDegrees(-0.5), "0°"},    {truncatedPercent(0.705), "70%"},
        {truncatedPercent(0.29), "28%"},   {truncatedPercent(1), "100%"},
        {seconds1(1.25), "1.2s"},          {seconds1(0.2), "0.2s"},
        {seconds2(0.2), "0.20s"},          {countText(8), "8"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shown, QString::fromUtf8(c.expected));
}

TEST_F(TransitionBuilderTabTest, SoundRowsFollowTheDraftAndTheLibrary) {
    // A library of its own folder whose built-ins never arrive: empty.
    test::LockedManualMainQueue idle{f.clock};
    // The optional lets the redirected data folder end early: it is in force while the store is
    // constructed and is gone again before the tab opens.
    std::optional<test::ScopedDataDir> elsewhere(std::in_place);
    SFXStore empty(idle);
    elsewhere.reset();
    BuilderServices shared = services();
    // Only the sound store differs from the fixture's services; the rest is passed through
    // unchanged.
    open(BuilderServices{shared.fittingSwitcher, empty, shared.text3DSource, shared.displayName,
                         shared.sourceSymbol, shared.log, shared.onSourcesChanged});
    addLayer("wide");
    QMenu* add = tab->addSoundButton()->menu();
    // Emitting the signal by hand runs the slots that prepare the menu without opening a popup.
    emit add->aboutToShow();
    ASSERT_EQ(add->actions().size(), 1);
    EXPECT_EQ(add->actions()[0]->text(), "Soundboard is empty — make whooshes in Create → Audio");
    EXPECT_FALSE(add->actions()[0]->isEnabled());
    EXPECT_TRUE(tab->silentLine()->isVisible());

    TransitionSound missing;
    // A freshly generated id matches nothing in the empty library, which is what makes the row
    // read "Missing sound".
    missing.soundID = Uuid::generate();
    missing.gain = 0.705;
    missing.delay = 3;  // past the end of "Start"
    draft.setSounds({missing});
    EXPECT_FALSE(tab->silentLine()->isVisible());
    ASSERT_EQ(tab->soundRows().size(), 1u);
    BuilderSoundRow* row = tab->soundRows()[0];
    EXPECT_EQ(row->soundMenu()->text(), "Missing sound");
    EXPECT_EQ(row->volumeText()->text(), "70%");
    EXPECT_EQ(row->startText()->text(), "3.00s");
    // The slider stops at its end while the label still shows the real 3.00 seconds. Setting up
    // the row must therefore not pass the slider's limited position back to the draft.
    EXPECT_EQ(row->startSlider()->value(), row->startSlider()->QSlider::maximum());
    EXPECT_EQ(draft.sounds()[0].delay, 3);  // shown, not written back

    // A move writes only its own field; the row stays the same widget.
    row->fadeOutSlider()->setValue(row->fadeOutSlider()->QSlider::maximum());
    EXPECT_EQ(draft.sounds()[0].fadeOut, 2.0);
    EXPECT_EQ(draft.sounds()[0].delay, 3);
    // Comparing pointers shows that the row was updated in place. Rebuilding it on each change
    // would destroy the slider under the user's hand in the middle of a drag.
    EXPECT_EQ(tab->soundRows()[0], row);
    EXPECT_EQ(row->fadeOutText()->text(), "2.0s");

    row->removeButton()->click();
    // The row pointer must not be used from here on, since the removal takes its widget out of the
    // list.
    QCoreApplication::processEvents();
    EXPECT_TRUE(draft.sounds().empty());
    EXPECT_TRUE(tab->soundRows().empty());
    EXPECT_TRUE(tab->silentLine()->isVisible());
}

TEST_F(TransitionBuilderTabTest, NamesFromOutsideShowAsTheyAre) {
    model().library().registerSource(
        std::make_shared<test::SolidSource>("<b>x</b>", 64, 36, Qt::red));
    SFXItem item{Uuid::generate(), "<i>Boom</i> & co", "boom.wav"};
    model().sfxStore().appendGenerated(item);
    open();
    addLayer("<b>x</b>");
    // Qt guesses whether a tooltip is rich text, so a name with tags would be rendered as markup.
    // The second check proves that plainToolTip() really changes this name; without it, the first
    // would pass even if the helper returned its input.
    EXPECT_EQ(tab->layerChips()[0]->toolTip(), plainToolTip("<b>x</b>"));
    EXPECT_NE(tab->layerChips()[0]->toolTip(), "<b>x</b>");
    QMenu* add = tab->addSoundButton()->menu();
    emit add->aboutToShow();
    QAction* boom = nullptr;
    // Menu and button texts treat a single ampersand as a shortcut marker, so the stored "& co"
    // has to appear as "&& co". The tags stay as they are, because these texts are plain.
    for (QAction* action : add->actions())
        if (action->text() == "<i>Boom</i> && co") boom = action;
    ASSERT_TRUE(boom);
    boom->trigger();
    ASSERT_EQ(tab->soundRows().size(), 1u);
    EXPECT_EQ(tab->soundRows()[0]->soundMenu()->text(), "<i>Boom</i> && co");
}

TEST_F(TransitionBuilderTabTest, LayerChipsAreNumberedWithTheirSourceSymbol) {
    open();
    addLayer("wide");
    ASSERT_EQ(tab->layerChips().size(), 1u);
    EXPECT_TRUE(tab->layerChips()[0]->isSelected());
    EXPECT_FALSE(tab->removeLayerButton()->isVisible());
    addLayer("gone");
    ASSERT_EQ(tab->layerChips().size(), 2u);
    EXPECT_EQ(tab->layerChips()[1]->face().leadingSymbol, "square");
    // The chip's title is the layer's position counted from one; the source's name appears only in
    // the tooltip.
    EXPECT_EQ(tab->layerChips()[1]->face().title, "2");
    EXPECT_EQ(tab->layerChips()[1]->toolTip(), "gone");
    // The remove button is hidden for a single layer and appears with the second.
    EXPECT_TRUE(tab->removeLayerButton()->isVisible());
    QTest::mouseClick(tab->layerChips()[1], Qt::LeftButton);
    EXPECT_TRUE(tab->layerChips()[1]->isSelected());
    EXPECT_FALSE(tab->layerChips()[0]->isSelected());
    // A click on a chip also reaches the stage, which tracks the selection by layer id.
    EXPECT_EQ(stage().selectedLayerID(), draft.tracks()[1].id);
}

TEST_F(TransitionBuilderTabTest, ScrubbingShowsItsStateAndEditLeavesIt) {
    open();
    addLayer("wide");
    EXPECT_FALSE(tab->editButton()->isVisible());
    // Moving the slider is enough to enter scrubbing. Its end stands for the whole length, 0.50
    // seconds for this untouched layer.
    tab->scrubSlider()->setValue(tab->scrubSlider()->QSlider::maximum());
    EXPECT_TRUE(c().isScrubbing());
    EXPECT_TRUE(tab->editButton()->isVisible());
    EXPECT_EQ(tab->scrubTime()->text(), "0.50s");
    auto tracks = draft.tracks();
    // With these zeros the stage times add up to 0, yet the time at the slider's end reads 0.20s.
    // The label also has to follow a draft change while scrubbing, with no slider movement to
    // trigger it.
    for (auto& s : tracks[0].stages) s.hold = s.toNext = 0;
    draft.setTracks(tracks);
    EXPECT_EQ(tab->scrubTime()->text(), "0.20s");  // the shortest length
    tab->editButton()->click();
    EXPECT_FALSE(c().isScrubbing());
    EXPECT_FALSE(tab->editButton()->isVisible());
    // Leaving the scrub changes the mode only; the slider keeps its position.
    EXPECT_EQ(tab->scrubSlider()->value(), tab->scrubSlider()->QSlider::maximum());
}

// The whole road: a saved custom transition is picked in the main window and played by TAKE.
TEST_F(TransitionBuilderTabTest, ASavedTransitionIsPlayedByTake) {
    model().library().registerSource(
        std::make_shared<test::SolidSource>("red", 1920, 1080, Qt::red));
    model().library().registerSource(
        std::make_shared<test::SolidSource>("blue", 1920, 1080, Qt::blue));
    // The sources need to have delivered frames first, since the test later reads pixels made from
    // them.
    waitForFrames({"red", "blue"});
    SwitcherEngine& main = model().switcher();
    MixerScene red;
    red.name = "Red";
    red.layers = {LayerState("red")};
    MixerScene blue;
    blue.name = "Blue";
    blue.layers = {LayerState("blue")};
    // The flag chooses the side: red goes to program and blue to preview, so TAKE brings blue on
    // air.
    main.setScene(red, false);
    main.setScene(blue, true);

    open();
    addLayer("wide");
    for (QAction* action : tab->presetsButton()->menu()->actions())
        if (action->text() == "Wipe →") action->trigger();
    QTest::keyClicks(tab->nameField(), "Green wipe");
    tab->saveButton()->click();
    ASSERT_EQ(model().transitionStore().transitions().size(), 1u);
    const double duration = model().transitionStore().transitions()[0].duration;

    ViewSettings viewSettings(f.settings);
    TransitionControls controls({model().layouts(), model().library(), model().transitionStore()},
                                main, viewSettings);
    QComboBox& picker = controls.transitionPicker();
    const int index = picker.findText("Green wipe");
    ASSERT_GE(index, 0);
    picker.setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
    // user, so the test emits it to select the transition.
    emit picker.activated(index);
    ASSERT_TRUE(main.selectedCustomTransition());

    controls.takeButton()->click();
    ASSERT_TRUE(main.isTransitioning());
    // The clock is moved by hand, so this is the take's own start time and the sample points below
    // fall on exact fractions of the duration.
    const double start = f.clock.now();
    struct Case {
        double p;
        QColor colour;
    };
    // The centre pixel tells the phases apart: at 0.1 the wipe has not reached it and red shows,
    // at 0.5 the green layer covers it, and at 0.9 the layer has passed and blue is on.
    for (const Case& c : {Case{0.1, Qt::red}, Case{0.5, Qt::green}, Case{0.9, Qt::blue}}) {
        SCOPED_TRACE(c.p);
        f.clock.set(start + c.p * duration);
        // Setting the clock renders nothing by itself; the tick makes the engine produce a frame
        // for the new time.
        f.frames->tick(f.clock.now());
        const auto frame = model().engine().programPixelBuffer();
        ASSERT_TRUE(frame);
        const QColor centre = test::pixelOf(frame, 0.5, 0.5);
        EXPECT_TRUE(test::near(centre, c.colour)) << centre.name().toStdString();
    }
    // Goes just past the end, then runs the work that has fallen due on the queue, which is what
    // finishes the transition and leaves blue on program.
    f.clock.set(start + duration + 0.01);
    f.queue.runDue();
    EXPECT_FALSE(main.isTransitioning());
    EXPECT_EQ(main.programScene().name, "Blue");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(TransitionBuilderTabTest, LooksAsItDid) {
    SFXItem zap{Uuid::parse("00000000-0000-4000-8000-000000000001").value(), "Zap", "zap.wav"};
    model().sfxStore().appendGenerated(zap);
    open();
    // Overrides the size set by open(). The golden images depend on it, and events are processed
    // before each grab so that layout and text are up to date.
    tab->resize(900, 520);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::matchesGolden(tab->grab().toImage(), "builder-empty"));

    addLayer("wide");
    addLayer(model().library().addText3DSource());
    auto tracks = draft.tracks();
    BuilderStage third;
    // Inserted at index 1, the new stage becomes the middle one. It is also selected and set as
    // the hold, so one picture covers selection, the pause mark and a stage that has a "To next"
    // row.
    tracks[0].stages.insert(tracks[0].stages.begin() + 1, third);
    tracks[0].stages[1].hold = 0.4;
    tracks[0].stages[0].toNext = 0.3;
    tracks[0].selectedStageID = tracks[0].stages[1].id;
    draft.setTracks(tracks);
    draft.setHold(tracks[0].id, tracks[0].stages[1].id);
    draft.setName("Lower third");
    TransitionSound known;
    known.soundID = zap.id;
    known.gain = 0.7;
    // One known and one missing sound put both kinds of row in the picture. The random id does no
    // harm, because the row shows "Missing sound" instead of it.
    TransitionSound missing;
    missing.soundID = Uuid::generate();
    missing.delay = 0.25;
    draft.setSounds({known, missing});
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::matchesGolden(tab->grab().toImage(), "builder-layers"));

    tab->scrubSlider()->setValue(tab->scrubSlider()->QSlider::maximum() / 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::matchesGolden(tab->grab().toImage(), "builder-scrubbing"));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(TransitionBuilderTabTest, The3DRowFollowsASelected3DTextLayer) {
    open();
    addLayer("wide");
    const Uuid text = addLayer(model().library().addText3DSource());
    // Adding the text layer does not select it, so the row stays hidden until its chip is clicked.
    EXPECT_FALSE(tab->turnRow()->isVisible());
    QTest::mouseClick(tab->layerChips()[1], Qt::LeftButton);
    EXPECT_TRUE(tab->turnRow()->isVisible());
    const Uuid sceneID = stage().previewScene().id;
    c().setSelectedYaw(-45.7);
    EXPECT_EQ(tab->yawText()->text(), "-45°");
    EXPECT_NE(stage().previewScene().id, sceneID);  // a turn re-poses through a restage
    c().setSelectedPitch(179.9);
    EXPECT_EQ(tab->pitchText()->text(), "179°");
    // Only the labels are cut to whole degrees; the draft keeps the full -45.7.
    EXPECT_EQ(draft.tracks()[1].stages[0].k.yawDeg, -45.7);
    EXPECT_EQ(draft.tracks()[1].id, text);
    QTest::mouseClick(tab->layerChips()[0], Qt::LeftButton);
    EXPECT_FALSE(tab->turnRow()->isVisible());
}

}  // namespace
}  // namespace qm
