/*
 * Checks that the small deck shows a hint while the deck is empty, swaps it for a compact,
 * non-editable grid once a tile exists, and fires that tile on a click.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "DeckFixture.h"
#include "switcher/SwitcherEngine.h"
#include "ui/deck/DeckGridView.h"
#include "ui/deck/DeckTileView.h"
#include "ui/deck/MiniDeckView.h"
#include "ui/deck/TileFace.h"

namespace qm {
namespace {

TEST(MiniDeckView, ShowsTheActiveShowSmallOrAHintAndFiresOnAClick) {
    test::DeckFixture d;
    MiniDeckView view(d.services());
    view.show();
    EXPECT_TRUE(view.hint()->isVisible());
    EXPECT_FALSE(view.grid()->isVisible());

    const DeckTile cut = d.addTile(DeckAction::plain(DeckAction::Case::cut));
    d.settle();
    EXPECT_FALSE(view.hint()->isVisible());
    ASSERT_TRUE(view.grid()->isVisible());
    EXPECT_EQ(view.grid()->columns(), 6);
    DeckTileView* tile = view.grid()->tileView(cut.id);
    ASSERT_TRUE(tile);
    // Two 44-pixel cells with a 6-pixel gap between them make 94 pixels each way, so a new tile
    // covers 2 x 2 cells.
    EXPECT_EQ(tile->size(), QSize(2 * 44 + 6, 2 * 44 + 6));
    EXPECT_TRUE(tile->face()->style().compact);
    EXPECT_FALSE(view.grid()->editing());
    // Read before the click, because a cut changes which scene is on program.
    const Uuid preview = d.model().switcher().previewScene().id;
    QTest::mouseClick(tile->face(), Qt::LeftButton);
    EXPECT_EQ(d.model().switcher().programScene().id, preview);
}

}  // namespace
}  // namespace qm
