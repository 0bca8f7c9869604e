/*
 * Drives the transition panel inside a real, active window with clicks, keys and picker signals,
 * then checks what reached the switcher behind it. A fixture builds its model first and then calls
 * open, which puts "onAir" on program and "staged" on preview, so a take or a cut shows up as a
 * changed scene name. Time comes from a queue the tests advance by hand, so a running transition
 * stays in progress until finish is called. Tests of stores, picker and keys use the lighter
 * fixture, while the punches need the whole model because they also touch the mute source and the
 * audio mixer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "KitApplication.h"
#include "MainWindowFixture.h"
#include "SourceLibraryFixture.h"
#include "app/LayoutStore.h"
#include "audio/AudioMixerEngine.h"
#include "base/PixelBuffer.h"
#include "scene/MixerScene.h"
#include "scene/StaticSource.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewSettings.h"
#include "ui/main/PunchMenu.h"
#include "ui/main/TransitionControls.h"
#include "ui/main/TransitionMenu.h"

namespace qm {
namespace {

// The single layer's source is "camera:" plus the name, so sceneNamed("onAir") shows
// "camera:onAir" and a scene can be told apart by its name or by its source.
MixerScene sceneNamed(const std::string& name) {
    MixerScene scene;
    scene.name = name;
    scene.layers.push_back(LayerState("camera:" + name));
    return scene;
}

// The tests look at the id and the name only; the small filled picture is there because a
// StaticSource is made from one.
std::shared_ptr<BaseSource> still(std::string id, std::string name) {
    auto picture = PixelBuffer::create(8, 8);
    picture->fill(0, 0, 255, 255);
    return std::make_shared<StaticSource>(std::move(id), std::move(name), picture);
}

// A window with the panel over one switcher and a line edit below it.
class TransitionControlsWindow : public testing::Test {
  protected:
    // Call it from SetUp once the model exists. A failed wait at the end is a fatal failure, and
    // googletest then skips the test body.
    void open(TransitionControls::Studio studio, SwitcherEngine& on, ViewSettings& viewSettings) {
        switcher = &on;
        // The flag picks the side: false sets the program scene, true the preview scene.
        switcher->setScene(sceneNamed("onAir"), false);
        switcher->setScene(sceneNamed("staged"), true);
        window.resize(400, 300);
        // The window is the parent and deletes the panel. Made before show, the panel becomes
        // visible together with the window.
        controls = new TransitionControls(studio, *switcher, viewSettings, &window);
        field = new QLineEdit(&window);
        field->move(0, 250);
        window.show();
        window.activateWindow();
        // Window shortcuts and keyboard focus work only in the active window, so the key tests
        // depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    std::string program() const { return switcher->programScene().name; }
    // Gives an empty string unless the program has exactly one layer, so a punch that stacked its
    // still over the old layers would not pass as a match.
    std::string programSource() const {
        const auto& layers = switcher->programScene().layers;
        return layers.size() == 1 ? layers[0].sourceID : "";
    }

    // First: the application the window needs.
    QApplication& app = test::kitApplication();
    // Points into the derived fixture's model and stays null until open has run.
    SwitcherEngine* switcher = nullptr;
    QWidget window;
    TransitionControls* controls = nullptr;
    QLineEdit* field = nullptr;
};

// The panel over the layouts, the sources and the transitions alone.
class TransitionControlsTest : public TransitionControlsWindow {
  protected:
    // studio() dereferences f.layouts and f.library, so both build calls come before open.
    void SetUp() override {
        f.buildLibrary();
        f.blackStillID = std::string(SourceLibrary::kBlackStillID);
        f.build();
        open(studio(), f.main, viewSettings);
    }
    // Built afresh on each call, which lets a test make a second panel over the same stores.
    TransitionControls::Studio studio() { return {*f.layouts, *f.library, f.transitionStore}; }
    // Moves the queue's clock past the end of a transition. The longest duration a test here sets
    // before a take is 1.0, so 2 is enough.
    void finish() { f.queue.advance(2); }

    test::SourceLibraryFixture f;
    ViewSettings viewSettings{f.settings};
};

// The punches, which reach the show's stills and the program's sound: over the whole model.
class TransitionControlsPunchTest : public TransitionControlsWindow {
  protected:
    // The model pointer is set first, because the arguments to open already read from it.
    void SetUp() override {
        model = &fixture.f.build();
        open({model->layouts(), model->library(), model->transitionStore()}, model->switcher(),
             fixture.viewSettings);
    }
    // The still menu's titles, filled as a click fills it.
    std::vector<QString> openStillMenu() {
        QMenu* menu = controls->stillMenuButton().menu();
        // popup returns at once where exec would block the test, and it sends the signal that
        // precedes showing a menu. The menu is hidden again below so that it does not stay open
        // over later steps.
        menu->popup(QPoint());
        std::vector<QString> titles;
        for (QAction* action : menu->actions()) titles.push_back(action->text());
        menu->hide();
        return titles;
    }
    void chooseStill(const QString& title) {
        // Opened for its effect on the actions; the titles are dropped here. A title that matches
        // no action triggers nothing, so the caller has to check the result.
        openStillMenu();
        for (QAction* action : controls->stillMenuButton().menu()->actions())
            if (action->text() == title) action->trigger();
    }
    // Computed from the model without the widget, so it also carries the icon name, which the menu
    // titles leave out.
    std::vector<StillMenuEntry> stillEntries() const {
        return stillMenuEntries(model->library().sources(), model->layouts().muteSourceID());
    }
    void finish() { fixture.f.queue.advance(2); }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
};

TEST_F(TransitionControlsTest, TakeRunsTheTransitionAndStaysDisabledUntilItEnds) {
    ASSERT_TRUE(controls->takeButton());
    // A crossfade takes time, so there is a running transition to look at. A cut would be over
    // before the next line.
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
    // Had the CUT click counted, it would have ended the transition early or swapped the scenes;
    // "staged" is what the one take brings in.
    EXPECT_EQ(program(), "staged");
}

// Take and cut both swap program and preview. From onAir/staged the cut puts "staged" on program,
// and the take that follows brings "onAir" back.
TEST_F(TransitionControlsTest, SpaceTakesAndCtrlReturnCutsButALineEditKeepsItsSpace) {
    // Keeps the focus on the panel and out of the line edit, which would otherwise be the one to
    // get the keys.
    controls->cutButton()->setFocus();
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(switcher->isTransitioning());
    EXPECT_EQ(program(), "staged");

    QTest::keyClick(controls->takeButton(), Qt::Key_Space);
    EXPECT_TRUE(switcher->isTransitioning());
    finish();
    EXPECT_EQ(program(), "onAir");

    // With the focus in the field the same key must be plain text: one space typed, no transition
    // started, and "onAir" still on program.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(field->text(), " ");
    EXPECT_FALSE(switcher->isTransitioning());
    EXPECT_EQ(program(), "onAir");
}

TEST_F(TransitionControlsTest, OutsideStudioModeTheButtonsAndTheirKeysAreGone) {
    // takeButton() and cutButton() return null outside studio mode, so a button pointer must not
    // be kept across a mode change but fetched again.
    switcher->setStudioMode(false);
    EXPECT_FALSE(controls->takeButton());
    EXPECT_FALSE(controls->cutButton());
    // Read after the mode change, so that only the two key presses can account for a difference.
    const std::string before = program();
    QTest::keyClick(&window, Qt::Key_Space);
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(switcher->isTransitioning());
    EXPECT_EQ(program(), before);

    switcher->setStudioMode(true);
    // The buttons are back, and visible, without a call to show or a turn of the event loop.
    ASSERT_TRUE(controls->takeButton());
    EXPECT_TRUE(controls->takeButton()->isVisible());
}

TEST_F(TransitionControlsTest, TheVerticalMonitorSwitchWritesTheViewSetting) {
    // The boxes are found by type, so their order matters: index 0 is studio mode and index 1 the
    // vertical monitor. The size check guards both indexes.
    const QList<QCheckBox*> toggles = controls->findChildren<QCheckBox*>();
    ASSERT_EQ(toggles.size(), 2);
    // The test expects a flip from whatever the default is, so a changed default does not break
    // it.
    const bool before = viewSettings.flag(ViewFlag::showVerticalCanvas);
    toggles[1]->click();
    EXPECT_EQ(viewSettings.flag(ViewFlag::showVerticalCanvas), !before);
    toggles[0]->click();
    EXPECT_FALSE(switcher->studioMode());
}

TEST_F(TransitionControlsTest, EachBuiltInSetsItsKindAndDurationEvenAfterTheSliderMoved) {
    // Each kind is paired with the duration that picking it must set, for example 0.8 for
    // shrinkToCorner.
    const std::pair<TransitionKind, double> cases[] = {
        {TransitionKind::cut, 0.5},       {TransitionKind::crossfade, 0.5},
        {TransitionKind::slide, 0.5},     {TransitionKind::shrinkToCorner, 0.8},
        {TransitionKind::matchMove, 0.6},
    };
    QComboBox& picker = controls->transitionPicker();
    for (const auto& [kind, duration] : cases) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        // The slider counts hundredths, so 170 gives 1.7. It is moved again for each case, as
        // three kinds share 0.5 and a value left over from the previous one would look right.
        controls->durationSlider().setValue(170);
        EXPECT_DOUBLE_EQ(switcher->transitionDuration(), 1.7);
        const int index = picker.findData(QString::fromStdString(std::string(rawValue(kind))));
        ASSERT_GE(index, 0);
        picker.setCurrentIndex(index);
        // Qt sends activated only when the user picks an item, not after setCurrentIndex, so the
        // test sends it itself.
        emit picker.activated(index);
        EXPECT_EQ(switcher->selectedTransition(), kind);
        EXPECT_DOUBLE_EQ(switcher->transitionDuration(), duration);
        // A cut has no length to set, so its duration row is hidden. isVisibleTo leaves out
        // whether the window itself is on screen.
        EXPECT_EQ(controls->durationRow().isVisibleTo(controls), kind != TransitionKind::cut);
    }
}

TEST_F(TransitionControlsTest, CustomTokensSelectOnlyKnownTransitionsAndADeletedOneStays) {
    EXPECT_EQ(transitionMenuEntries({}).size(), 5u);
    // The divider separates the custom transitions from the built-in ones, so without customs no
    // entry asks for it.
    for (const auto& entry : transitionMenuEntries({})) EXPECT_FALSE(entry.dividerBefore);
    EXPECT_EQ(controls->transitionPicker().count(), 5);

    CustomTransition custom;
    custom.name = "Swoosh";
    f.transitionStore.upsert(custom);
    const auto customs = f.transitionStore.transitions();
    const auto entries = transitionMenuEntries(customs);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[5], (TransitionMenuEntry{"Swoosh", "custom:" + custom.id.toString(), true}));
    // Five built-ins, one custom and the divider, which takes up an index of its own in the combo
    // box.
    EXPECT_EQ(controls->transitionPicker().count(), 7);  // with the divider

    // The starting point for the tokens below. 1.2 is no built-in's duration, so a token that
    // reset the kind or the duration on the way would show.
    switcher->setSelectedTransition(TransitionKind::slide);
    switcher->setTransitionDuration(1.2);
    // Four tokens that must change nothing: a custom prefix without a valid id, a valid id that no
    // transition has, a name with a capital letter, and a word that is no transition.
    for (const std::string& token : std::vector<std::string>{
             "custom:not-a-uuid", "custom:" + Uuid::generate().toString(), "Crossfade", "deck"}) {
        SCOPED_TRACE(token);
        applySelectionToken(*switcher, customs, token);
        EXPECT_FALSE(switcher->selectedCustomTransition());
        EXPECT_EQ(switcher->selectedTransition(), TransitionKind::slide);
    }
    // A custom is held beside the built-in kind, not in its place: slide and 1.2 stay as they were
    // while the custom is selected, and the duration row hides.
    applySelectionToken(*switcher, customs, "custom:" + custom.id.toString());
    ASSERT_TRUE(switcher->selectedCustomTransition());
    EXPECT_EQ(switcher->selectedTransition(), TransitionKind::slide);
    EXPECT_DOUBLE_EQ(switcher->transitionDuration(), 1.2);
    EXPECT_FALSE(controls->durationRow().isVisibleTo(controls));
    EXPECT_EQ(controls->transitionPicker().currentText(), "Swoosh");

    // Emptying the store does not reach into the switcher, which keeps its token. The picker has
    // no item for that token any more and so shows none, index -1.
    f.transitionStore.setTransitions({});
    EXPECT_EQ(selectionToken(*switcher), "custom:" + custom.id.toString());
    EXPECT_EQ(controls->transitionPicker().currentIndex(), -1);
}

TEST_F(TransitionControlsPunchTest, BlackAddsTheBlackStillAndCutsItToProgramInAndOutOfStudioMode) {
    // With no stills in the library there is nothing for BRB to show or for the menu to list.
    EXPECT_FALSE(controls->brbButton().isVisibleTo(controls));
    EXPECT_FALSE(controls->stillMenuButton().isVisibleTo(controls));
    // Black must cut whatever is selected. With a crossfade selected, isTransitioning staying
    // false proves it.
    switcher->setSelectedTransition(TransitionKind::crossfade);
    for (const bool studio : {true, false}) {
        SCOPED_TRACE(studio ? "studio mode" : "live editing");
        switcher->setStudioMode(studio);
        // Takes "Black" off program before each pass, so the second pass cannot succeed on what
        // the first one left. By then the still is already in the library.
        switcher->setScene(sceneNamed("before"), false);
        QTest::mouseClick(&controls->blackButton(), Qt::LeftButton);
        EXPECT_FALSE(switcher->isTransitioning());
        EXPECT_EQ(program(), "Black");
        ASSERT_EQ(switcher->programScene().layers.size(), 1u);
        EXPECT_EQ(switcher->programScene().layers[0].sourceID, "still:black");
        EXPECT_EQ(model->layouts().muteSourceID(), "still:black");
    }
    // The black still is a still like any other: BRB and the still menu appear.
    QApplication::processEvents();
    EXPECT_TRUE(controls->brbButton().isVisibleTo(controls));
    EXPECT_EQ(openStillMenu(), std::vector<QString>{"Black"});
    // "checkmark" marks the still that is the mute source; a still that is not chosen has "photo"
    // instead.
    EXPECT_EQ(stillEntries(), (std::vector<StillMenuEntry>{{"still:black", "Black", "checkmark"}}));
}

TEST_F(TransitionControlsPunchTest, BlackDuringATransitionOnlyReachesPreviewAndKeepsAChosenStill) {
    model->library().registerSource(still("image:/card.png", "Card"));
    // Black becomes the mute source only when none has been chosen, so this choice must outlast
    // the click below.
    model->layouts().setMuteSourceID("image:/card.png");
    switcher->setSelectedTransition(TransitionKind::crossfade);
    QTest::mouseClick(controls->takeButton(), Qt::LeftButton);
    ASSERT_TRUE(switcher->isTransitioning());
    QTest::mouseClick(&controls->blackButton(), Qt::LeftButton);
    // While the take runs the program is left alone, and the black scene waits in preview. The
    // take then ends on the scene it was bringing in.
    EXPECT_EQ(switcher->previewScene().name, "Black");
    finish();
    EXPECT_EQ(program(), "staged");
    EXPECT_EQ(model->layouts().muteSourceID(), "image:/card.png");
}

TEST_F(TransitionControlsPunchTest,
       BRBShowsTheFirstStillUntilOneIsChosenAndMutesTheProgramMeanwhile) {
    model->library().registerSource(still("image:/a.png", "Card A"));
    model->library().registerSource(still("image:/b.png", "Card B"));
    // With cut selected BRB lands at once, so program can be read straight after each click
    // without finish.
    switcher->setSelectedTransition(TransitionKind::cut);
    QApplication::processEvents();
    ASSERT_TRUE(controls->brbButton().isVisibleTo(controls));
    EXPECT_EQ(openStillMenu(), (std::vector<QString>{"Card A", "Card B"}));
    EXPECT_EQ(stillEntries(), (std::vector<StillMenuEntry>{{"image:/a.png", "Card A", "photo"},
                                                           {"image:/b.png", "Card B", "photo"}}));

    QTest::mouseClick(&controls->brbButton(), Qt::LeftButton);
    // No still has been chosen yet, so BRB falls back to the first one in the list, Card A.
    EXPECT_EQ(programSource(), "image:/a.png");
    EXPECT_TRUE(model->audioMixer().programMuted());
    EXPECT_EQ(controls->brbButton().text(), "● BRB");
    EXPECT_EQ(controls->brbButton().palette().color(QPalette::ButtonText),
              themeColor(ThemeColor::red));
    // BRB is a toggle: the second click puts back the scene that was on air and unmutes the
    // program.
    QTest::mouseClick(&controls->brbButton(), Qt::LeftButton);
    EXPECT_EQ(program(), "onAir");
    EXPECT_FALSE(model->audioMixer().programMuted());
    EXPECT_EQ(controls->brbButton().text(), "BRB");

    // Choosing a still only records it as the mute source. It does not go on air until the next
    // BRB click, and the list keeps its order, so Card B stays at index 1.
    chooseStill("Card B");
    EXPECT_EQ(model->layouts().muteSourceID(), "image:/b.png");
    EXPECT_EQ(stillEntries()[1], (StillMenuEntry{"image:/b.png", "Card B", "checkmark"}));
    QTest::mouseClick(&controls->brbButton(), Qt::LeftButton);
    EXPECT_EQ(programSource(), "image:/b.png");
}

TEST_F(TransitionControlsTest,
       OnTheVerticalSwitcherEveryControlActsThereAndAQueuedCustomIsDropped) {
    // From here the panel works on the second switcher, while the inherited switcher pointer still
    // names the main one for the checks at the end.
    SwitcherEngine& tall = f.vertical;
    tall.setStudioMode(true);
    tall.setScene(sceneNamed("tallOnAir"), false);
    tall.setScene(sceneNamed("tallStaged"), true);
    delete controls;  // one panel per window, as in the rail
    controls = new TransitionControls(studio(), tall, viewSettings, &window);
    // A child added to a window that is already visible stays hidden until it is shown.
    controls->show();
    CustomTransition custom;
    custom.name = "Swoosh";
    f.transitionStore.upsert(custom);
    f.layoutStore.add(sceneNamed("Queued"), "Queued");
    // Queues the custom for the next take. The take on the vertical switcher must neither play it
    // nor leave it waiting.
    f.layouts->applyLayoutWithTransition(f.layoutStore.layouts().back().id, custom.id);
    ASSERT_EQ(f.layouts->pendingTakeTransition(), custom.id);
    // Read before the panel is used, so the last lines can show that the picker and the slider
    // left the main switcher alone.
    const TransitionKind mainKind = switcher->selectedTransition();
    const double mainDuration = switcher->transitionDuration();

    QComboBox& picker = controls->transitionPicker();
    const int slide = picker.findData(QString("slide"));
    picker.setCurrentIndex(slide);
    emit picker.activated(slide);
    controls->durationSlider().setValue(100);
    EXPECT_EQ(tall.selectedTransition(), TransitionKind::slide);
    EXPECT_DOUBLE_EQ(tall.transitionDuration(), 1.0);

    QTest::mouseClick(controls->takeButton(), Qt::LeftButton);
    EXPECT_TRUE(tall.isTransitioning());
    // The take runs the slide picked above, not the queued custom, and clears the queue entry.
    EXPECT_FALSE(tall.currentActiveCustom());
    EXPECT_FALSE(f.layouts->pendingTakeTransition());
    finish();
    EXPECT_EQ(tall.programScene().name, "tallStaged");
    // The take left "tallOnAir" in preview, so the cut brings it back.
    QTest::mouseClick(controls->cutButton(), Qt::LeftButton);
    EXPECT_EQ(tall.programScene().name, "tallOnAir");
    QTest::mouseClick(&controls->blackButton(), Qt::LeftButton);
    EXPECT_EQ(tall.programScene().name, "Black");
    controls->findChildren<QCheckBox*>()[0]->click();
    EXPECT_FALSE(tall.studioMode());

    // The queued layout did not go to the main program, and neither did the take, the cut, the
    // black punch or the mode switch.
    EXPECT_EQ(program(), "onAir");
    EXPECT_FALSE(switcher->isTransitioning());
    EXPECT_TRUE(switcher->studioMode());
    EXPECT_EQ(switcher->selectedTransition(), mainKind);
    EXPECT_DOUBLE_EQ(switcher->transitionDuration(), mainDuration);
}

}  // namespace
}  // namespace qm
