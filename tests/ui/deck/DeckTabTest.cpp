/*
 * Tests the whole deck page inside a window: the show menu, renaming, the edit mode and the way a
 * drop returns to the screen. Actions go through the menu, buttons or mouse and change the store,
 * and the page picks the change up in queued work. That is why settle() stands between a change
 * and the checks on the page; without it they would read the old state. The menu is read without
 * being opened, by sending the signal that makes it fill itself.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "DeckFixture.h"
#include "app/LayoutStore.h"
#include "ui/deck/DeckGridView.h"
#include "ui/deck/DeckPaletteSheet.h"
#include "ui/deck/DeckTab.h"
#include "ui/deck/DeckTileView.h"
#include "ui/deck/TileSettingsSheet.h"
#include "ui/kit/EmptyStateView.h"

namespace qm {
namespace {

using Case = DeckAction::Case;

class DeckTabTest : public ::testing::Test {
  protected:
    DeckTabTest() {
        window.resize(900, 600);
        // The window owns the page and is declared after `d`, so both are gone before the model
        // they act on.
        tab = new DeckTab(d.services(), &window);
        tab->resize(900, 600);
        window.show();
        d.settle();
    }
    std::vector<QString> menuTexts() {
        // The entries are brought up to date on aboutToShow, so sending it by hand gives the
        // current ones without a popup that would wait for the user.
        emit tab->showMenu()->aboutToShow();
        std::vector<QString> texts;
        for (QAction* a : tab->showMenu()->actions())
            texts.push_back(a->isSeparator() ? "—" : a->text());
        return texts;
    }
    // Returns null when there is no such entry, which the single-show test relies on. The signal
    // is sent again on each call, so look an action up right before using it rather than keeping
    // it.
    QAction* menuItem(const QString& text) {
        emit tab->showMenu()->aboutToShow();
        for (QAction* a : tab->showMenu()->actions())
            if (a->text() == text) return a;
        return nullptr;
    }

    test::DeckFixture d;
    QWidget window;
    DeckTab* tab = nullptr;
};

TEST_F(DeckTabTest, ThePickerListsTheShowsInOrderWithTheActiveOneChecked) {
    d.decks().renameDeck(d.active().id, "Morning");
    d.decks().addDeck("Noon");
    d.decks().addDeck("Night");
    d.decks().setActiveDeckID(d.decks().decks()[1].id);
    d.settle();
    EXPECT_EQ(tab->showPicker()->text(), "Noon");
    EXPECT_EQ(menuTexts(), (std::vector<QString>{"Morning", "Noon", "Night", "—", "New show…",
                                                 "Rename “Noon”…", "Delete “Noon”"}));
    // The active show is marked by an icon on its entry, not by the action's checked state.
    EXPECT_TRUE(menuItem("Morning")->icon().isNull());
    EXPECT_FALSE(menuItem("Noon")->icon().isNull());

    menuItem("Delete “Noon”")->trigger();
    d.settle();
    ASSERT_EQ(d.decks().decks().size(), 2u);
    // With the middle one of three gone, the first show becomes active, not Night, which came
    // after it.
    EXPECT_EQ(d.active().name, "Morning");
}

TEST_F(DeckTabTest, ASingleShowOffersNoDeleteAndANewShowIsActiveAndEmpty) {
    EXPECT_EQ(menuItem("Delete “Show 1”"), nullptr);
    d.decks().addDeck("Second");
    d.settle();
    menuItem("New show…")->trigger();
    d.settle();
    // Two shows exist already, so the new one is number 3, although no show was ever called Show
    // 2.
    EXPECT_EQ(d.active().name, "Show 3");
    EXPECT_TRUE(tab->emptyState()->isVisible());
    EXPECT_FALSE(tab->grid()->isVisible());

    QTest::mouseClick(tab->editButton(), Qt::LeftButton);
    EXPECT_TRUE(tab->editing());
    EXPECT_TRUE(tab->addTileButton()->isVisible());
    // Edit mode alone does not bring the grid back: a show without tiles keeps its empty state
    // until something is added.
    EXPECT_TRUE(tab->emptyState()->isVisible());
    QTest::mouseClick(tab->addTileButton(), Qt::LeftButton);
    ASSERT_TRUE(tab->palette());
    EXPECT_TRUE(tab->palette()->isVisible());
    EXPECT_TRUE(tab->editing());
}

TEST_F(DeckTabTest, RenamingToNothingKeepsTheNameAndBlanksAreStored) {
    struct Case {
        QString typed;
        std::string stored;
    };
    // The cases build on each other, because the menu entry is found by the show's current name.
    // Empty text leaves Show 1 in place, three blanks are stored untrimmed, and the last round
    // therefore looks for an entry with three blanks between the quotes.
    for (const auto& c : {Case{"", "Show 1"}, Case{"   ", "   "}, Case{"Late show", "Late show"}}) {
        SCOPED_TRACE(c.typed.toStdString());
        menuItem(QStringLiteral("Rename “%1”…").arg(QString::fromStdString(d.active().name)))
            ->trigger();
        ASSERT_TRUE(tab->renameDialog());
        EXPECT_EQ(tab->renameDialog()->windowTitle(), "Rename deck");
        tab->renameField()->setText(c.typed);
        QTest::keyClick(tab->renameField(), Qt::Key_Return);
        d.settle();
        EXPECT_EQ(d.active().name, c.stored);
    }
}

TEST_F(DeckTabTest, AClickBesideTheTilesEndsEditModeAndAClickOnATileOpensItsSettings) {
    const DeckTile tile = d.addTile(DeckAction::plain(Case::take));
    d.settle();
    tab->setEditing(true);
    d.settle();
    DeckTileView* view = tab->grid()->tileView(tile.id);
    ASSERT_TRUE(view);
    QTest::mouseClick(view->editLayer(), Qt::LeftButton);
    EXPECT_TRUE(tab->editing());
    ASSERT_TRUE(view->settingsSheet());
    // The sheet is closed before the next click, so that the click on the grid is not made while a
    // dialog is open.
    view->settingsSheet()->reject();
    d.settle();

    // The bottom right corner lies in the free rows that edit mode adds below the tiles, so no
    // tile can be under this point.
    const QPoint empty(tab->grid()->width() - 10, tab->grid()->height() - 10);
    QTest::mouseClick(tab->grid(), Qt::LeftButton, {}, empty);
    EXPECT_FALSE(tab->editing());
}

TEST_F(DeckTabTest, LeavingThePageEndsEditMode) {
    tab->setEditing(true);
    tab->hide();
    EXPECT_FALSE(tab->editing());
    // Coming back must not restore the edit mode that hiding the page ended.
    tab->show();
    EXPECT_FALSE(tab->editing());
    EXPECT_FALSE(tab->addTileButton()->isVisible());
}

TEST_F(DeckTabTest, SwitchingTheShowMovesTheSceneLibraryToTheShowsOwnFile) {
    d.decks().addDeck("Second");
    d.settle();
    const Uuid second = d.active().id;
    // Adding a show makes it active, so the test first goes back to the other one; otherwise
    // choosing Second in the menu would change nothing.
    d.decks().setActiveDeckID(d.decks().decks()[0].id);
    d.settle();
    menuItem("Second")->trigger();
    d.settle();
    EXPECT_EQ(d.model().layoutStore().fileURL().filename(),
              "layouts-" + second.toString() + ".json");
    EXPECT_EQ(tab->showPicker()->text(), "Second");
}

// The moved tile glides from where it was let go to its new cell, at the cell's pixels.
TEST_F(DeckTabTest, AMovedTileLandsOnTheCellItWasDroppedNearest) {
    struct Drop {
        int dx;
        QPoint cell;
    };
    // From column 2, 36 pixels give 2.5 and round up to 3, and -36 gives 1.5 and rounds up to 2,
    // while -37 falls to 1. 226 pixels are 3.14 columns and end in 5, and -400 stops at column 0.
    const std::vector<Drop> drops = {{35, {2, 0}},  {36, {3, 0}},          {-36, {2, 0}},
                                     {-37, {1, 0}}, {72 * 3 + 10, {5, 0}}, {-400, {0, 0}}};
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.dx);
        const DeckTile tile = d.addTile(DeckAction::plain(Case::cut), [](DeckTile& t) {
            t.gridX = 2;
            t.gridY = 0;
            t.cellW = 1;
            t.cellH = 1;
        });
        tab->setEditing(true);
        d.settle();
        DeckTileView* view = tab->grid()->tileView(tile.id);
        ASSERT_TRUE(view);
        ASSERT_EQ(view->pos(), QPoint(144, 0));
        QWidget* layer = view->editLayer();
        const QPoint start = layer->mapToGlobal(QPoint(20, 20));
        QTest::mousePress(layer, Qt::LeftButton, {}, QPoint(20, 20));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(layer, layer->mapFromGlobal(start + QPoint(drop.dx * i / 4, 0)));
        QTest::mouseRelease(layer, Qt::LeftButton, {},
                            layer->mapFromGlobal(start + QPoint(drop.dx, 0)));
        // This is checked before settle(), while the page has not yet taken in the stored change.
        // For 36 the tile waits at 180 and only then glides on to 216; for -400 it even waits at
        // -256, outside the grid.
        EXPECT_EQ(view->pos(), QPoint(144 + drop.dx, 0)) << "it does not jump back first";
        d.settle();
        // The same widget has to survive the update, or there would be nothing to glide from the
        // drop point.
        ASSERT_EQ(tab->grid()->tileView(tile.id), view);
        // Jumps each running glide to its end, so the final place is checked without waiting in
        // real time.
        for (auto* glide : view->findChildren<QPropertyAnimation*>())
            glide->setCurrentTime(glide->duration());
        EXPECT_EQ(view->geometry(), QRect(drop.cell * 72, QSize(64, 64)));
        EXPECT_EQ(d.active().tiles.back().gridX, drop.cell.x());
        d.decks().removeTile(tile.id);
        d.settle();
    }
}

}  // namespace
}  // namespace qm
