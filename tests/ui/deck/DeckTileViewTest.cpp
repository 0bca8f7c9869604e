/*
 * Tests one tile widget on its own, without a grid around it. A tile record and the look worked
 * out from the model go into the widget, and the tests read back its shape, fonts, colours,
 * tooltip and menu. Clicks then go the other way, into the switcher or the deck store. The look is
 * passed in when the widget is made, so a test that changes a tile or the model does so before
 * calling view(). Time for the remove button comes from the fixture's manual queue.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include "DeckFixture.h"
#include "app/LayoutStore.h"
#include "switcher/SwitcherEngine.h"
#include "ui/deck/DeckTileView.h"
#include "ui/deck/TileFace.h"
#include "ui/kit/Theme.h"
#include "ui/panels/TileAccent.h"

namespace qm {
namespace {

using Case = DeckAction::Case;

class DeckTileViewTest : public ::testing::Test {
  protected:
    // No grid sizes the widget here, so it gets the pixels a grid would give it: n cells are 72n -
    // 8, which makes 64 for one and 280 for four.
    std::unique_ptr<DeckTileView> view(const DeckTile& tile, bool editing = false) {
        auto made = std::make_unique<DeckTileView>(
            d.services(), tile, tileLook(d.model().deck().deckView(), tile), editing, false);
        const auto cells = tile.cells();
        made->resize(int(cells.width) * 72 - 8, int(cells.height) * 72 - 8);
        made->show();
        return made;
    }
    DeckTile sized(std::int64_t w, std::int64_t h, Case kind = Case::cut) {
        return d.addTile(DeckAction::plain(kind), [&](DeckTile& t) {
            t.cellW = w;
            t.cellH = h;
        });
    }
    test::DeckFixture d;
};

TEST_F(DeckTileViewTest, TheShapeDecidesTheLayoutAndTheFonts) {
    struct Shape {
        const char* name;
        std::int64_t w, h;
        bool hideLabel;
        TileShape shape;
        bool label;
        int inset, radius, icon, labelSize;
        QFont::Weight weight;
    };
    // Large needs both sides: 4 x 3 still has the regular fonts and icon. One row is a strip, yet
    // one column counts as regular. Hiding the label takes away only the text and leaves the
    // inset, radius and icon as they were.
    const std::vector<Shape> shapes = {
        {"1 x 1: icon only", 1, 1, false, TileShape::single, false, 3, 8, 13, 13, QFont::Medium},
        {"3 x 1: a row", 3, 1, false, TileShape::strip, true, 6, 10, 15, 13, QFont::Medium},
        {"1 x 3: a column", 1, 3, false, TileShape::regular, true, 8, 10, 17, 13, QFont::Medium},
        {"4 x 4: large title", 4, 4, false, TileShape::large, true, 8, 10, 26, 15, QFont::DemiBold},
        {"4 x 3: title 2", 4, 3, false, TileShape::regular, true, 8, 10, 17, 13, QFont::Medium},
        {"hideLabel", 2, 2, true, TileShape::regular, false, 8, 10, 17, 13, QFont::Medium},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        DeckTile tile = sized(s.w, s.h);
        // These changes are made to the local copy only; the widget is built from that copy, so
        // the store need not know them.
        tile.hideLabel = s.hideLabel ? std::optional<bool>(true) : std::nullopt;
        tile.hotkey = HotkeyBinding{40, 768, "⇧⌘K"};
        auto v = view(tile);
        ASSERT_TRUE(v->face());
        EXPECT_EQ(v->face()->style().shape, s.shape);
        EXPECT_EQ(v->face()->showsLabel(), s.label);
        EXPECT_EQ(v->face()->inset(), s.inset);
        EXPECT_EQ(v->face()->cornerRadius(), s.radius);
        EXPECT_EQ(v->face()->iconSize(), s.icon);
        EXPECT_EQ(v->face()->labelFont().pixelSize(), s.labelSize);
        EXPECT_EQ(v->face()->labelFont().weight(), s.weight);
        // The shortcut badge follows the shape, not the label: it stays on the tile with hideLabel
        // and is missing only on the single cell, although that one has a hotkey too.
        EXPECT_EQ(v->hotkeyBadge()->isVisible(), s.shape != TileShape::single);
    }
}

TEST_F(DeckTileViewTest, FillsBordersTipsAndDeadTiles) {
    test::addOnAirMic(d.model());
    DeckTile lit = d.addTile(DeckAction::channelRoute("mic", ChannelRoute::air));
    {
        auto v = view(lit);
        const QColor red = tileAccent(tileLook(d.model().deck().deckView(), lit).color);
        EXPECT_TRUE(v->look().on);
        // A tile that is on has a quarter-strength fill and a full-strength border 2 pixels wide
        // in its accent colour. Alpha is compared with a tolerance because a colour stores it in
        // steps.
        EXPECT_NEAR(v->face()->fillColor().alphaF(), 0.25, 0.01);
        EXPECT_EQ(v->face()->borderColor().rgb(), red.rgb());
        EXPECT_EQ(v->face()->borderWidth(), 2);
    }
    DeckTile custom = d.addTile(DeckAction::plain(Case::cut), [](DeckTile& t) {
        t.colorHex = "#00ff00";
        t.label = "Chop";
        t.hotkey = HotkeyBinding{40, 768, "⇧⌘K"};
    });
    {
        auto v = view(custom);
        EXPECT_NEAR(v->face()->fillColor().alphaF(), 0.12, 0.01);
        EXPECT_EQ(v->face()->fillColor().rgb(), QColor(0, 255, 0).rgb());
        EXPECT_NEAR(v->face()->borderColor().alphaF(), 0.5, 0.01);
        // The tooltip gives the action's own title, CUT, and not the label Chop, so a renamed tile
        // still tells what it does.
        EXPECT_EQ(v->face()->toolTip(), "CUT  (⇧⌘K)");
    }
    {
        auto v = view(d.addTile(DeckAction::plain(Case::take)));
        // Without a colour of its own and not on, a tile gets black at 46 / 255, about 18 percent,
        // and a white border at 20 / 255, about 8 percent.
        EXPECT_EQ(v->face()->fillColor().rgba(), qRgba(0, 0, 0, 46));
        EXPECT_EQ(v->face()->borderColor(), QColor(255, 255, 255, 20));
    }
    // A scene id that no layout has makes the tile dead.
    const DeckTile dead = d.addTile(DeckAction::withID(Case::loadLayout, Uuid::generate()));
    {
        auto v = view(dead);
        EXPECT_FALSE(v->face()->isEnabled());
        EXPECT_EQ(v->face()->toolTip(), "Target no longer exists — remove this tile");
        // Edit mode enables the face again even though the target is still missing.
        v->setEditing(true);
        EXPECT_TRUE(v->face()->isEnabled());
    }
}

TEST_F(DeckTileViewTest, NamesThatLookLikeMarkupAreShownAsTheyAre) {
    MixerScene scene;
    scene.name = "<b>Wide</b> & <i>close</i>";
    scene.layers.push_back(LayerState("camera"));
    d.model().layoutStore().setLayouts({scene});
    auto v = view(d.addTile(DeckAction::withID(Case::loadLayout, scene.id)));
    // Qt shows a tooltip that looks like HTML as rich text, so the name must be escaped there.
    // Reading it back as HTML has to give the literal name, angle brackets and ampersand included.
    // The accessible name is plain text and must not be escaped.
    QTextDocument tip;
    tip.setHtml(v->face()->toolTip());
    EXPECT_EQ(tip.toPlainText(), QString::fromStdString(scene.name));
    EXPECT_EQ(v->face()->accessibleName(), QString::fromStdString(scene.name));
}

TEST_F(DeckTileViewTest, AClickFiresOutsideEditModeOnly) {
    const DeckTile cut = d.addTile(DeckAction::plain(Case::cut));
    auto v = view(cut);
    const auto programBefore = d.model().switcher().programScene().id;
    QTest::mouseClick(v->face(), Qt::LeftButton);
    // A cut puts another scene on program, so a changed id proves that the action ran.
    EXPECT_NE(d.model().switcher().programScene().id, programBefore);
    const auto programAfter = d.model().switcher().programScene().id;
    v->setEditing(true);
    // In edit mode the click goes to the layer that takes the mouse for editing, and the program
    // scene must stay as it was.
    QTest::mouseClick(v->editLayer(), Qt::LeftButton);
    EXPECT_EQ(d.model().switcher().programScene().id, programAfter);
}

TEST_F(DeckTileViewTest, TheRemoveButtonAsksForASecondClickWithinTwoAndAHalfSeconds) {
    const DeckTile tile = d.addTile(DeckAction::plain(Case::cut));
    auto v = view(tile, true);
    QTest::mouseClick(v->removeButton(), Qt::LeftButton);
    EXPECT_EQ(v->removeButton()->text(), "Sure?");
    // 2.6 seconds is just past the limit, so the question is withdrawn and the button loses its
    // text.
    d.f.queue.advance(2.6);
    EXPECT_FALSE(v->confirmingDelete());
    EXPECT_EQ(v->removeButton()->text(), "");
    QTest::mouseClick(v->removeButton(), Qt::LeftButton);
    // The click after the timeout counts as a first one again and only asks. The next comes 2.0
    // seconds later, inside the limit, and removes the tile.
    EXPECT_EQ(d.active().tiles.size(), 1u);
    d.f.queue.advance(2.0);
    QTest::mouseClick(v->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(d.active().tiles.empty());
}

TEST_F(DeckTileViewTest, ASoundTilesMenuChoosesWhatASecondPressDoes) {
    DeckTile tile = d.addTile(DeckAction::withID(Case::playSound, Uuid::generate()));
    // Returns the mode marked when the menu was filled. When that is Restart it also triggers the
    // third entry, so the first call changes the stored tile to Loop and the second call only
    // reads.
    auto checkedMode = [&](const DeckTile& t) {
        auto v = view(t);
        QMenu menu;
        v->fillContextMenu(menu);
        QStringList names;
        for (QAction* a : menu.actions()) names << a->text();
        EXPECT_EQ(names, (QStringList{"Tile settings…", "Second press", "Remove tile"}));
        QMenu* second = menu.actions()[1]->menu();
        QString checked;
        for (QAction* a : second->actions())
            if (!a->icon().isNull()) checked = a->text();
        if (checked == "Restart") second->actions()[2]->trigger();
        return checked;
    };
    EXPECT_EQ(checkedMode(tile), "Restart");
    EXPECT_EQ(d.active().tiles[0].soundMode, SoundTileMode::loop);
    // `tile` is a copy from before the change, so the stored record is passed this time.
    EXPECT_EQ(checkedMode(d.active().tiles[0]), "Loop");
}

}  // namespace
}  // namespace qm
