/*
 * Operates the tile settings sheet through its widgets and checks what ends up on the tile in the
 * active deck. The fixture supplies the model, the sheet's services and a fake key grabber. Edits
 * gather in the sheet's draft and reach the deck only through Save, so most tests compare the last
 * tile of the active deck before and after. The special cases are tiles whose controls depend on
 * their action: scene tiles have a transition picker, and cue tiles have buttons for editing the
 * cue.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "DeckFixture.h"
#include "app/AppModel.h"
#include "media/FireGraphicStore.h"
#include "switcher/TransitionStore.h"
#include "ui/deck/KeyCaptureField.h"
#include "ui/deck/TileSettingsSheet.h"
#include "ui/kit/HelpText.h"

namespace qm {
namespace {

using Case = DeckAction::Case;

class TileSettingsSheetTest : public ::testing::Test {
  protected:
    std::unique_ptr<TileSettingsSheet> sheet(const DeckTile& tile) {
        auto made = std::make_unique<TileSettingsSheet>(
            d.services(), tile, tileLook(d.model().deck().deckView(), tile).realTitle);
        made->show();
        return made;
    }
    // Returns the transition so that a test can compare its generated id with the one a tile
    // stores.
    CustomTransition transition(const std::string& name) {
        CustomTransition t;
        t.name = name;
        d.model().transitionStore().upsert(t);
        return t;
    }
    test::DeckFixture d;
};

TEST_F(TileSettingsSheetTest, OneByOneShowsTheHintAndTheChosenIconClearsOnASecondClick) {
    auto s = sheet(d.addTile(DeckAction::plain(Case::cut)));
    EXPECT_FALSE(s->singleCellHint()->isVisible());
    // Picker index 0 means one cell and index 1 means two. The tile starts at 2 x 2, so the width
    // alone going to one is not yet the single-cell case.
    s->widthPicker()->setCurrentIndex(0);
    EXPECT_FALSE(s->singleCellHint()->isVisible());
    s->heightPicker()->setCurrentIndex(0);
    EXPECT_TRUE(s->singleCellHint()->isVisible());
    // A single cell has no room for a label, so its toggle is disabled until either side grows
    // again.
    EXPECT_FALSE(s->labelToggle()->isEnabled());
    s->heightPicker()->setCurrentIndex(1);
    EXPECT_TRUE(s->labelToggle()->isEnabled());

    QTest::mouseClick(s->iconButton("star.fill"), Qt::LeftButton);
    EXPECT_EQ(s->draft().symbol, "star.fill");
    QTest::mouseClick(s->iconButton("star.fill"), Qt::LeftButton);
    EXPECT_EQ(s->draft().symbol, "");
    QTest::mouseClick(s->iconButton("bolt.fill"), Qt::LeftButton);
    s->aliasField()->setText(" Chop ");
    // setText() does not emit textEdited, so real key presses follow it to make the sheet take
    // over the text. The extra blanks are trimmed on saving.
    QTest::keyClick(s->aliasField(), Qt::Key_End);
    QTest::keyClick(s->aliasField(), Qt::Key_Space);
    QTest::mouseClick(s->saveButton(), Qt::LeftButton);
    const DeckTile& saved = d.active().tiles.back();
    EXPECT_EQ(saved.symbol, "bolt.fill");
    EXPECT_EQ(saved.label, "Chop");
    EXPECT_EQ(saved.cellW, 1);
    EXPECT_EQ(saved.cellH, 2);
    EXPECT_FALSE(s->isVisible());
}

TEST_F(TileSettingsSheetTest, SceneTilesPickATransitionAndKeepOneThatWasDeleted) {
    const DeckTile scene = d.addTile(DeckAction::withID(Case::loadLayout, Uuid::generate()));
    {
        auto s = sheet(scene);
        ASSERT_TRUE(s->transitionPicker());
        EXPECT_EQ(s->transitionPicker()->count(), 1);
        EXPECT_EQ(s->transitionPicker()->itemText(0), "Scene default");
    }
    // Stored first, so it comes right after "Scene default" in the picker, at index 1.
    const auto wipe = transition("Wipe");
    transition("Stinger");
    // The random id is in no store, just like that of a transition deleted after it was chosen.
    const DeckTile gone = d.addTile(DeckAction::withID(Case::loadLayout, Uuid::generate()),
                                    [](DeckTile& t) { t.takeTransitionID = Uuid::generate(); });
    {
        auto s = sheet(gone);
        EXPECT_EQ(s->transitionPicker()->count(), 3);
        // The picker has no entry for the missing transition and shows no selection. Saving
        // without touching it must keep the stored id and not replace it with the scene default.
        EXPECT_EQ(s->transitionPicker()->currentIndex(), -1);
        s->save();
        EXPECT_EQ(d.active().tiles.back().takeTransitionID, gone.takeTransitionID);
    }
    {
        auto s = sheet(d.active().tiles.back());
        s->transitionPicker()->setCurrentIndex(1);
        // setCurrentIndex() emits no activated signal, which Qt reserves for a choice by the user,
        // so the test sends it itself.
        emit s->transitionPicker()->activated(1);
        s->save();
        EXPECT_EQ(d.active().tiles.back().takeTransitionID, wipe.id);
    }
    // A cut tile offers no picker, yet a transition id it already carries has to survive a save.
    const DeckTile cut =
        d.addTile(DeckAction::plain(Case::cut), [&](DeckTile& t) { t.takeTransitionID = wipe.id; });
    auto s = sheet(cut);
    EXPECT_FALSE(s->transitionPicker());
    s->save();
    EXPECT_EQ(d.active().tiles.back().takeTransitionID, wipe.id);
}

TEST_F(TileSettingsSheetTest, CueTilesOpenTheCueEditorOrEditOnCanvasWithoutSaving) {
    FireGraphic cue;
    cue.name = "Lower third";
    d.model().fireStore().upsert(cue);
    const DeckTile tile = d.addTile(DeckAction::withID(Case::fireGraphic, cue.id));
    auto s = sheet(tile);
    ASSERT_TRUE(s->editContentButton());
    QTest::mouseClick(s->editContentButton(), Qt::LeftButton);
    // The fixture records the request by cue id in place of opening the real editor.
    EXPECT_EQ(d.cueEditorsAskedFor, std::vector<Uuid>{cue.id});
    ASSERT_TRUE(s->cueEditorSheet());
    d.closeCueEditor();
    d.settle();
    // Once closed, the editor may be gone or merely hidden, so the pointer is tested before it is
    // used.
    EXPECT_FALSE(s->cueEditorSheet() && s->cueEditorSheet()->isVisible());

    // Leaves an unsaved alias in the draft. Going to the canvas closes the sheet and discards it,
    // so the tile must still have no label.
    s->aliasField()->setText("Changed");
    emit s->aliasField()->textEdited("Changed");
    QTest::mouseClick(s->editOnCanvasButton(), Qt::LeftButton);
    EXPECT_FALSE(s->isVisible());
    EXPECT_FALSE(d.active().tiles.back().label);
    EXPECT_EQ(d.model().messageLog().lines().empty(), false);
}

TEST_F(TileSettingsSheetTest, RecordingKeepsGoingAfterARefusalAndClearKeepsTheLine) {
    auto s = sheet(d.addTile(DeckAction::plain(Case::cut)));
    QTest::mouseClick(s->recordButton(), Qt::LeftButton);
    EXPECT_EQ(s->recordButton()->text(), "Press keys…");
    ASSERT_TRUE(s->captureField()->isVisible());
    QTest::keyClick(s->captureField(), Qt::Key_A);
    EXPECT_TRUE(s->refusal()->isVisible());
    EXPECT_TRUE(s->captureField()->isVisible());
    // While recording, Return is a key to judge like any other, so it must not press a default
    // button and close the sheet.
    QTest::keyClick(s->captureField(), Qt::Key_Return);
    EXPECT_TRUE(s->isVisible());
    // An accepted combination ends the recording and takes away the refusal left by the earlier
    // keys.
    QTest::keyClick(s->captureField(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(s->captureField()->isVisible());
    EXPECT_FALSE(s->refusal()->isVisible());
    EXPECT_EQ(s->hotkeyText()->text(), "⌃⇧K");

    // Makes the fake grabber refuse Ctrl+Shift+J, whose key code is 38 and whose mask is 4096 +
    // 512.
    d.f.keys.refused.insert({38, 4608});
    QTest::mouseClick(s->recordButton(), Qt::LeftButton);
    QTest::keyClick(s->captureField(), Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s->refusal()->text(), "⌃⇧J is taken by another program.");
    EXPECT_TRUE(s->captureField()->isVisible());
    // Clearing removes the Ctrl+Shift+K recorded earlier but leaves the refusal on show, so the
    // reason J was not taken can still be read.
    QTest::mouseClick(s->clearButton(), Qt::LeftButton);
    EXPECT_EQ(s->hotkeyText()->text(), "none");
    EXPECT_TRUE(s->refusal()->isVisible());
    s->save();
    EXPECT_FALSE(d.active().tiles.back().hotkey);
}

}  // namespace
}  // namespace qm
