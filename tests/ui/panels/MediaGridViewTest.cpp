/*
 * Drives a grid of media cards through real Qt widgets and checks layout, callbacks, selection
 * outline and drawn pixels. The fixture owns three single-colour sources and hands the view a set
 * of callbacks that append to vectors, so a test acts on a card and then reads what reached the
 * host. Views are locals of the test bodies and are destroyed before the fixture their callbacks
 * point into. The last test leaves the grid aside and counts how often two preview widgets ask for
 * a frame, one in view and one scrolled away.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "base/HostClock.h"
#include "scene/StaticSource.h"
#include "ui/kit/AdaptiveGrid.h"
#include "ui/kit/GpuPreviewView.h"
#include "ui/panels/MediaGridView.h"

namespace qm {
namespace {

// The fill takes its channels in blue, green, red, alpha order, so qRgb(255, 0, 0) goes in as 0,
// 0, 255, 255. Swapping the order would turn the red card blue, which the centre-pixel test would
// catch.
std::shared_ptr<BaseSource> still(const std::string& id, const std::string& name, QRgb colour) {
    auto picture = PixelBuffer::create(64, 36);
    picture->fill(qBlue(colour), qGreen(colour), qRed(colour), 255);
    return std::make_shared<StaticSource>(id, name, picture);
}

// Matches the whole visible text and returns the first hit, or null when there is none. Callers
// here click the result directly, so a changed label shows up as a null dereference and not as a
// failed expectation.
QPushButton* button(const QWidget& parent, const QString& text) {
    for (QPushButton* b : parent.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

class MediaGridTest : public testing::Test {
  protected:
    void SetUp() override {
        test::kitApplication();
        media = {still("still:red", "Red Card", qRgb(255, 0, 0)),
                 still("still:green", "Green Card", qRgb(0, 255, 0)),
                 still("still:blue", "Blue Card", qRgb(0, 0, 255))};
    }

    // Each callback captures the fixture and records its argument without touching media, so
    // deleting or renaming through a card leaves the three sources as they were. With withCue
    // false, onMakeCue is left unset.
    MediaGridView::Actions actions(bool withCue = true) {
        MediaGridView::Actions a;
        a.name = [](const BaseSource& source) {
            return QString::fromStdString(source.displayName());
        };
        a.onSelect = [this](const std::shared_ptr<BaseSource>& s) { selected.push_back(s->id()); };
        a.onRename = [this](const std::string& id, const QString& name) {
            renames.emplace_back(id, name);
        };
        a.onDelete = [this](const std::shared_ptr<BaseSource>& s) { deleted.push_back(s->id()); };
        if (withCue) a.onMakeCue = [this](const std::string& id) { cued.push_back(id); };
        return a;
    }

    // Waits until the window is exposed, because clicks and grabs in the tests rely on a laid-out,
    // visible view. A timeout is recorded as a failure but the view is still returned.
    std::unique_ptr<MediaGridView> grid(std::optional<std::string> selectedID = std::nullopt,
                                        bool withCue = true) {
        auto view = std::make_unique<MediaGridView>(media, actions(withCue), selectedID, clock);
        view->resize(640, 400);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    ManualHostClock clock{0};
    // Holds the strong references to the sources. The frame test drops one of them to play a host
    // that has removed its media.
    std::vector<std::shared_ptr<BaseSource>> media;
    std::vector<std::string> selected, deleted, cued;
    std::vector<std::pair<std::string, QString>> renames;
};

TEST_F(MediaGridTest, ColumnsOfAtLeast200WithSpacing12) {
    auto view = grid();
    // The widths sit on both sides of each step. n columns need 200n + 12(n - 1): two need 412 and
    // three need 624, so 411 still gives one column and 623 still gives two.
    for (auto [width, columns] : {std::pair{411, 1}, {412, 2}, {623, 2}, {624, 3}}) {
        SCOPED_TRACE(width);
        view->grid()->resize(width, 400);
        EXPECT_EQ(view->grid()->columnCount(), columns);
    }
}

TEST_F(MediaGridTest, CardActionsGoToTheHostAndOnlyTheRenameIsKept) {
    auto view = grid();
    ASSERT_EQ(view->cards().size(), 3u);
    MediaCard& green = *view->cards()[1];
    EXPECT_EQ(green.nameLabel()->text(), "Green Card");

    // QTest delivers the click to the card itself, with the point in the card's own coordinates.
    QTest::mouseClick(&green, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(selected, std::vector<std::string>{"still:green"});
    green.deleteButton()->click();
    EXPECT_EQ(deleted, std::vector<std::string>{"still:green"});

    // Separators are also entries in QMenu::actions(), so they are left out of the count.
    const auto countItems = [](QMenu& menu) {
        int items = 0;
        for (QAction* action : menu.actions()) items += action->isSeparator() ? 0 : 1;
        return items;
    };
    // The menu has no parent, so the unique_ptr owns it. It is never shown: trigger() runs an
    // entry's handler directly.
    std::unique_ptr<QMenu> menu(green.makeContextMenu(true, nullptr));
    EXPECT_EQ(countItems(*menu), 3);
    EXPECT_EQ(menu->actions().front()->text(), "Fire from deck…");
    EXPECT_EQ(menu->actions().back()->text(), "Delete");
    menu->actions().front()->trigger();
    EXPECT_EQ(cued, std::vector<std::string>{"still:green"});
    // Without the cue entry the count falls from three to two and "Rename…" moves to the front.
    std::unique_ptr<QMenu> plain(green.makeContextMenu(false, nullptr));
    EXPECT_EQ(countItems(*plain), 2);
    EXPECT_EQ(plain->actions().front()->text(), "Rename…");

    // A rename confirmed with an empty field is handed on as it is; Cancel calls nothing.
    green.renameButton()->click();
    // The dialog is reachable as soon as the click returns, so opening it must not block in a
    // nested event loop; a blocking exec() would hang the test here.
    ASSERT_TRUE(view->renameDialog());
    EXPECT_EQ(view->renameDialog()->windowTitle(), "Rename Media");
    auto* field = view->renameDialog()->findChild<QLineEdit*>();
    EXPECT_EQ(field->text(), "Green Card");
    EXPECT_EQ(field->placeholderText(), "Name");
    field->clear();
    button(*view->renameDialog(), "Rename")->click();
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0], (std::pair<std::string, QString>{"still:green", ""}));
    // A second dialog is opened from another card while the first, already closed one may still
    // await deletion, so renameDialog() has to give the newer one. Cancelling it leaves the count
    // at one.
    view->cards()[0]->renameButton()->click();
    button(*view->renameDialog(), "Cancel")->click();
    EXPECT_EQ(renames.size(), 1u);
    EXPECT_EQ(deleted.size(), 1u) << "no confirmation in the grid, and only one call";

    // The caller owns the returned mime data. Its one format is plain text carrying the source id,
    // not the display name.
    std::unique_ptr<QMimeData> data(green.dragData());
    EXPECT_EQ(data->formats(), QStringList{"text/plain"});
    EXPECT_EQ(data->text(), "still:green");
    // The closed rename dialogs go now, while the grid they belong to is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The accessor reads as null once the dialog has been destroyed, so it does not keep a
    // dangling pointer.
    EXPECT_FALSE(view->renameDialog());
}

TEST_F(MediaGridTest, TheSelectedCardAloneIsOutlinedInTheAccent) {
    struct Case {
        std::optional<std::string> selectedID;
        std::vector<bool> outlined;
    };
    // "still:gone" matches no card, and the expected result is no outline at all, with no fallback
    // to a neighbouring card.
    for (const Case& c :
         {Case{"still:blue", {false, false, true}}, Case{"still:gone", {false, false, false}},
          Case{std::nullopt, {false, false, false}}}) {
        SCOPED_TRACE(c.selectedID.value_or("none"));
        auto view = grid(c.selectedID);
        std::vector<bool> outlined;
        for (const MediaCard* card : view->cards()) outlined.push_back(card->isSelected());
        EXPECT_EQ(outlined, c.outlined);
    }
}

TEST_F(MediaGridTest, CardsShowTheirSourcesFrameAndTheClearColourOnceItIsGone) {
    auto view = grid();
    // grab() renders the picture widget at the moment of the call, so the colour can be read
    // without waiting for a repaint. The middle is taken from the image's own size, which holds
    // for scaled displays too.
    const auto centreOf = [](MediaCard& card) {
        const QImage shot = card.picture()->grab().toImage();
        return shot.pixel(shot.width() / 2, shot.height() / 2);
    };
    EXPECT_EQ(centreOf(*view->cards()[0]), qRgb(255, 0, 0));
    EXPECT_EQ(centreOf(*view->cards()[2]), qRgb(0, 0, 255));
    media[0].reset();  // the host removed it; the card holds it weakly
    EXPECT_EQ(centreOf(*view->cards()[0]), GpuPreviewView::clearColor().rgb());
    // Taken after the reset, so the reference picture has the clear colour in the first card and
    // green and blue in the others.
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "media-grid-three-cards"));
}

// A thumbnail scrolled out of its scroll area reads nothing from its provider on its ticks.
TEST_F(MediaGridTest, APreviewOutOfViewAsksItsProviderNothing) {
    // A running clock is used here because the widgets have to tick on their own during the wait.
    // It is declared before the scroll area, so it outlives the previews that refer to it.
    SteadyHostClock realClock;
    QScrollArea scroll;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    int seenCalls = 0, hiddenCalls = 0;
    auto* seen = new GpuPreviewView(
        [&] {
            // A null frame is enough, since the number of calls is what gets compared.
            ++seenCalls;
            return PixelBufferRef{};
        },
        30, realClock);
    auto* hidden = new GpuPreviewView(
        [&] {
            ++hiddenCalls;
            return PixelBufferRef{};
        },
        30, realClock);
    seen->setFixedSize(160, 90);
    hidden->setFixedSize(160, 90);
    column->addWidget(seen);
    // The gap puts the second preview at least 2090 pixels down, far below a 200-pixel-high scroll
    // area.
    column->addSpacing(2000);
    column->addWidget(hidden);
    // The scroll area takes ownership of the content and, through it, of both previews.
    // QScrollArea needs the content's layout to be in place before this call.
    scroll.setWidget(content);
    scroll.resize(200, 200);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    QTest::qWait(1000);
    // The visible preview is the control: without calls from it, a zero for the hidden one would
    // prove nothing.
    EXPECT_GT(seenCalls, 0);
    EXPECT_EQ(hiddenCalls, 0);
}

}  // namespace
}  // namespace qm
