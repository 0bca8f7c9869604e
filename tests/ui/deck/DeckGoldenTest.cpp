/*
 * Compares pictures of deck widgets with stored golden images. The fixture fills a model with a
 * mic on air, one scene and one transition, each test adds the tiles it needs, and picture() turns
 * the finished widget into an image. Tiles have to be in the store before setDeck or a sheet's
 * constructor receives them, because the tests hand the records over directly and run no later
 * update.
 */
#include <gtest/gtest.h>

#include <QPalette>

#include "DeckFixture.h"
#include "GoldenImage.h"
#include "app/LayoutStore.h"
#include "switcher/TransitionStore.h"
#include "ui/deck/DeckGridView.h"
#include "ui/deck/DeckPaletteSheet.h"
#include "ui/deck/TileSettingsSheet.h"

namespace qm {
namespace {

using Case = DeckAction::Case;

// Pictures over fixed data: a show of every shape and look, a scene tile's sheet, the palette.
class DeckGoldenTest : public ::testing::Test {
  protected:
    DeckGoldenTest() {
        test::addOnAirMic(d.model());
        scene.name = "Main cam";
        scene.layers.push_back(LayerState("camera"));
        d.model().layoutStore().setLayouts({scene});
        CustomTransition wipe;
        wipe.name = "Wipe";
        d.model().transitionStore().upsert(wipe);
    }
    // The cell and size are set before `more` runs, so `more` sees the placed tile and has the
    // last word on each field. All of it reaches the store as one updateTile call.
    void tile(DeckAction action, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
              std::function<void(DeckTile&)> more = {}) {
        d.addTile(action, [&](DeckTile& t) {
            t.gridX = x;
            t.gridY = y;
            t.cellW = w;
            t.cellH = h;
            if (more) more(t);
        });
    }
    // The first event pass lets the show and layout work finish and focus settle. Focus is then
    // cleared, because a focus ring or a blinking caret would make the picture differ between
    // runs, and the second pass delivers what that change caused before the grab.
    static QImage picture(QWidget& widget) {
        widget.setAutoFillBackground(true);
        widget.show();
        QCoreApplication::processEvents();
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        QCoreApplication::processEvents();
        return widget.grab().toImage();
    }
    test::DeckFixture d;
    MixerScene scene;
};

TEST_F(DeckGoldenTest, AShowOfTwelveTilesInAndOutOfEditMode) {
    tile(DeckAction::plain(Case::take), 0, 0, 1, 1);
    tile(DeckAction::plain(Case::cut), 1, 0, 2, 1);
    tile(DeckAction::plain(Case::punchBlack), 3, 0, 3, 1);
    tile(DeckAction::plain(Case::punchBRB), 0, 1, 1, 3);
    // No stored scene has this fresh id, so the show also contains a tile whose target does not
    // exist.
    tile(DeckAction::withID(Case::loadLayout, Uuid::generate()), 1, 1, 2, 2);
    tile(DeckAction::channelRoute("mic", ChannelRoute::air), 3, 1, 2, 2);
    tile(DeckAction::plain(Case::programScreenshot), 5, 1, 2, 2,
         [](DeckTile& t) { t.colorHex = "#ff2d55"; });
    tile(DeckAction::withText(Case::channelStrip, "mic"), 7, 0, 2, 4);
    tile(DeckAction::plain(Case::toggleNDI), 1, 3, 2, 1, [](DeckTile& t) {
        t.hideLabel = true;
        t.hotkey = HotkeyBinding{40, 768, "⇧⌘K"};
    });
    tile(DeckAction::plain(Case::stopSounds), 3, 3, 2, 2,
         [](DeckTile& t) { t.label = "Silence please"; });
    tile(DeckAction::withText(Case::channelFader, "mic"), 5, 3, 2, 2);
    tile(DeckAction::plain(Case::presenterBar), 9, 0, 2, 2, [](DeckTile& t) {
        t.symbol = "star.fill";
        t.hotkey = HotkeyBinding{96, 0, "F5"};
    });
    // At 800 pixels and a pitch of 72 there are 11 columns, and the presenterBar tile in column 9,
    // 2 wide, ends exactly at the last one.
    DeckGridView grid(d.services(), DeckGridMetrics{64, 8}, [this](const DeckTile& t) {
        return tileLook(d.model().deck().deckView(), t);
    });
    grid.resize(800, 400);
    grid.setDeck(d.active());
    EXPECT_TRUE(test::matchesGolden(picture(grid), "deck_show_playing"));
    grid.setEditing(true);
    EXPECT_TRUE(test::matchesGolden(picture(grid), "deck_show_editing"));
}

TEST_F(DeckGoldenTest, ASceneTilesSettings) {
    const DeckTile t = d.addTile(DeckAction::withID(Case::loadLayout, scene.id),
                                 [](DeckTile& tile) { tile.label = "Wide"; });
    TileSettingsSheet sheet(d.services(), t, tileLook(d.model().deck().deckView(), t).realTitle);
    EXPECT_TRUE(test::matchesGolden(picture(sheet), "deck_scene_tile_settings"));
}

TEST_F(DeckGoldenTest, ThePalette) {
    DeckPaletteSheet sheet(d.services());
    EXPECT_TRUE(test::matchesGolden(picture(sheet), "deck_palette"));
}

}  // namespace
}  // namespace qm
