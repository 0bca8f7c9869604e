/*
 * Drives a real grid widget with mouse events and checks both what is drawn and what reaches the
 * store. A drag moves or sizes the tile's widget freely in pixels, and the release turns the
 * distance into cells and saves them if the place is free. The grid does not watch the store by
 * itself here, so a test calls show() or setDeck() after changing tiles. The widgets exist only
 * once the grid has been given the show, so tileView() and resizeHandle() are asked for after
 * that.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "../mixer/FolderWrites.h"
#include "DeckFixture.h"
#include "ui/deck/DeckGridView.h"
#include "ui/deck/DeckTileView.h"

namespace qm {
namespace {

using Case = DeckAction::Case;

class DeckGridViewTest : public ::testing::Test {
  protected:
    // The grid keeps a callback into `d`, so `d` is declared before it and outlives it.
    DeckGridViewTest()
        : grid(d.services(), DeckGridMetrics{64, 8}, [this](const DeckTile& tile) {
              return tileLook(d.model().deck().deckView(), tile);
          }) {
        grid.resize(800, 600);
        grid.show();
    }
    DeckTile tileAt(std::int64_t x, std::int64_t y, std::int64_t w = 1, std::int64_t h = 1) {
        return d.addTile(DeckAction::plain(Case::cut), [&](DeckTile& t) {
            t.gridX = x;
            t.gridY = y;
            t.cellW = w;
            t.cellH = h;
        });
    }
    void show() {
        grid.setDeck(d.active());
        grid.setEditing(true);
    }
    // Presses on `target`, moves by `delta` in `steps` and releases, in screen coordinates.
    static void drag(QWidget* target, QPoint delta, int steps = 8) {
        // The dragged widget moves or grows under the pointer, so its local coordinates shift
        // between steps. Each event is worked out again from a fixed screen position; reusing
        // local points would add the tile's own movement to the drag.
        const QPoint start = target->mapToGlobal(QPoint(10, 10));
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFromGlobal(start));
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(target, target->mapFromGlobal(start + delta * i / steps));
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(start + delta));
    }

    test::DeckFixture d;
    DeckGridView grid;
};

TEST_F(DeckGridViewTest, AMoveIsStoredOnceAtReleaseAndTheOtherTilesKeepTheirWidgets) {
    const DeckTile moved = tileAt(0, 0);
    const DeckTile other = tileAt(3, 0);
    show();
    DeckTileView* otherView = grid.tileView(other.id);
    // Watching starts after both tiles are added, so the counts below are about the drag.
    test::FolderWrites writes(d.decks().fileURL().parent_path(), "decks.json");
    ASSERT_TRUE(writes.valid());

    DeckTileView* view = grid.tileView(moved.id);
    const QPoint start = view->editLayer()->mapToGlobal(QPoint(10, 10));
    QTest::mousePress(view->editLayer(), Qt::LeftButton, {},
                      view->editLayer()->mapFromGlobal(start));
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(view->editLayer(),
                         view->editLayer()->mapFromGlobal(start + QPoint(14 * i, 7 * i)));
    // The tile follows the pointer to the pixel, without snapping to 144, 72, while neither the
    // file nor the record changes until the button is let go.
    EXPECT_EQ(view->geometry().topLeft(), QPoint(140, 70));
    EXPECT_EQ(writes.take(), 0);
    EXPECT_EQ(d.active().tiles[0].gridX, 0);
    QTest::mouseRelease(view->editLayer(), Qt::LeftButton, {},
                        view->editLayer()->mapFromGlobal(start + QPoint(140, 70)));
    EXPECT_EQ(writes.waitForOne(), 1);
    // 140 / 72 is 1.94 and 70 / 72 is 0.97, which round to column 2 and row 1.
    EXPECT_EQ(d.active().tiles[0].gridX, 2);
    EXPECT_EQ(d.active().tiles[0].gridY, 1);

    // Giving the grid the changed show must update the existing widgets rather than build new
    // ones, so the pointers taken earlier still match.
    grid.setDeck(d.active());
    EXPECT_EQ(grid.tileView(other.id), otherView);
    EXPECT_EQ(grid.tileView(moved.id), view);
}

TEST_F(DeckGridViewTest, ADropOntoAnotherTileSavesNothingAndTheTileSpringsBack) {
    const DeckTile moved = tileAt(0, 0);
    tileAt(2, 0);
    show();
    DeckTileView* view = grid.tileView(moved.id);
    // 144 pixels are exactly two columns, right onto the second tile. The place is refused, and
    // the widget is back at its old cell without another setDeck().
    drag(view->editLayer(), QPoint(144, 0));
    EXPECT_EQ(d.active().tiles[0].gridX, 0);
    EXPECT_EQ(view->geometry().topLeft(), QPoint(0, 0));
}

TEST_F(DeckGridViewTest, ResizeHandleSizesTheTileInCellsAndAPlainClickOpensTheSettings) {
    struct Case {
        const char* name;
        std::int64_t x;
        QPoint delta;
        std::int64_t w, h;
    };
    // In the second case 1 + 4 = 5 cells are asked for, but only columns 9 and 10 are left of the
    // 11. In the third, 1 + 10 = 11 rows are cut to 8.
    const std::vector<Case> cases = {
        {"a 1 x 1 dragged up and left stays 1 x 1", 0, {-150, -150}, 1, 1},
        {"widened to 5 in column cols - 2 gets 2", 9, {72 * 4, 0}, 2, 1},
        {"more than 8 high gets 8", 0, {0, 72 * 10}, 1, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeckTile tile = tileAt(c.x, 0);
        show();
        QWidget* handle = grid.resizeHandle(tile.id);
        ASSERT_TRUE(handle && handle->isVisible());
        drag(handle, c.delta);
        EXPECT_EQ(grid.tileView(tile.id)->width() >= 64, true);
        EXPECT_EQ(d.active().tiles.back().cellW, c.w);
        EXPECT_EQ(d.active().tiles.back().cellH, c.h);
        // Each case needs an empty grid, since a leftover tile could block the next resize, and
        // tiles.back() must be the tile just added.
        d.decks().removeTile(tile.id);
    }
    const DeckTile tile = tileAt(0, 0);
    show();
    // A press and release without movement counts as a click rather than a move of zero cells.
    QTest::mouseClick(grid.tileView(tile.id)->editLayer(), Qt::LeftButton);
    EXPECT_TRUE(grid.tileView(tile.id)->settingsSheet());
}

TEST_F(DeckGridViewTest, ResizingShowsTheNewSizeAndNeverLessThanOneCell) {
    const DeckTile tile = tileAt(0, 0, 2, 2);
    show();
    QWidget* handle = grid.resizeHandle(tile.id);
    const QPoint start = handle->mapToGlobal(QPoint(5, 5));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(handle, handle->mapFromGlobal(start + QPoint(30, -200)));
    // Two cells measure 2 * 64 + 8 = 136 pixels. The width grows by the 30 dragged, while 136 -
    // 200 is held at one cell's 64.
    EXPECT_EQ(grid.tileView(tile.id)->size(), QSize(136 + 30, 64));
    QTest::mouseRelease(handle, Qt::LeftButton, {},
                        handle->mapFromGlobal(start + QPoint(30, -200)));
    // On release 2 + 30 / 72 = 2.42 rounds to 2 columns, and 2 - 200 / 72 is below zero, so the
    // height becomes the minimum of 1.
    EXPECT_EQ(d.active().tiles[0].cellW, 2);
    EXPECT_EQ(d.active().tiles[0].cellH, 1);
}

TEST_F(DeckGridViewTest, OutsideEditModeThereAreNoDotsHandlesOrExtraRows) {
    tileAt(0, 0, 2, 2);
    grid.setDeck(d.active());
    EXPECT_EQ(grid.height(), 2 * 64 + 8);
    // The handle exists outside edit mode as well and is merely hidden, so it can be asked for
    // without a null check here.
    EXPECT_FALSE(grid.resizeHandle(d.active().tiles[0].id)->isVisible());
    grid.setEditing(true);
    // The tile's 2 rows plus the 4 extra ones make 6 rows with 5 gaps, 424 pixels.
    EXPECT_EQ(grid.height(), 6 * 64 + 5 * 8);
    EXPECT_EQ(grid.columns(), 11);
}

}  // namespace
}  // namespace qm
