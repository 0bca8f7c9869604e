/*
 * Checks the chat dock as a view of its store: the strip of tab buttons, the web page shown for
 * the selected tab, and the empty state when there are no tabs. Tests change the store or click in
 * the dock, then compare the two, so changes are followed in both directions. The tabs mostly
 * carry addresses that are no web page, which keeps their views blank. How the row divides its
 * width is also tested by itself, as plain numbers.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "TempDir.h"
#include "base/AppPaths.h"
#include "platform/web/chat/ChatWebProfile.h"
#include "shell/chat/AddChatSheet.h"
#include "shell/chat/ChatDockStore.h"
#include "shell/chat/ChatDockView.h"
#include "shell/chat/ChatTabButton.h"
#include "shell/chat/ChatTabRow.h"
#include "shell/chat/ChatWebView.h"
#include "ui/kit/EmptyStateView.h"

namespace qm {
namespace {

// Each call makes a new id, so tabs of the same name stay distinct. The default address is one
// that the web view does not load.
ChatTab tab(const QString& name, const QString& url = "not a url") {
    return ChatTab{Uuid::generate(), name, url};
}

QStringList labelTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

class ChatDockViewTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { test::kitApplication(); }

    // Tabs added before this call test how the dock is first built, and those added after it test
    // how it follows the store.
    std::unique_ptr<ChatDockView> makeDock(QSize size = {420, 720}) {
        auto dock = std::make_unique<ChatDockView>(store, profile);
        dock->resize(size);
        // Away from the offscreen pointer, which would hover the add button.
        dock->move(300, 300);
        dock->show();
        QCoreApplication::processEvents();
        return dock;
    }

    test::ScopedDataDir data;
    ChatDockStore store;
    // Comes after the data folder member because its path is worked out from that folder during
    // construction.
    ChatWebProfile profile{applicationSupportDirectory() / "Chat"};
};

TEST_F(ChatDockViewTest, WithNoTabsTheStripHoldsAddAndReloadOverTheEmptyState) {
    auto dock = makeDock();
    EXPECT_TRUE(dock->tabButtons().empty());
    const QRect add = dock->addButton().geometry();
    const QRect reload = dock->reloadButton().geometry();
    EXPECT_EQ(add.left(), 8);
    // QRect::right() is the last pixel inside, one less than left plus width: in a dock 420 wide,
    // a margin of 8 puts it at 411.
    EXPECT_EQ(reload.right(), dock->width() - 1 - 8);
    EXPECT_EQ(dock->addButton().toolTip(), "Add a chat");
    EXPECT_EQ(dock->reloadButton().toolTip(), "Reload current chat");
    EXPECT_TRUE(dock->addButton().autoRaise());
    EXPECT_TRUE(dock->emptyState().isVisible());
    EXPECT_TRUE(labelTexts(dock->emptyState()).contains("No chats yet."));
    EXPECT_TRUE(labelTexts(dock->emptyState())
                    .contains("Add your Twitch channel (just the name), a Kick channel, a YouTube "
                              "live URL, or any chat page. Log in once — sessions persist."));
    // With no tab there is nothing to reload, and the click must not bring up a page.
    dock->reloadButton().click();
    EXPECT_EQ(dock->shownWebView(), nullptr);
    EXPECT_TRUE(test::matchesGolden(dock->grab().toImage(), "chat-dock-empty"));
}

TEST_F(ChatDockViewTest, AnAddedTabComesLastSelectedOnItsOwnPage) {
    auto dock = makeDock();
    store.add(tab("first"));
    store.add(tab("second"));
    ASSERT_EQ(dock->tabButtons().size(), 2u);
    const ChatTabButton* last = dock->tabButtons().back();
    EXPECT_EQ(last->tab().name, "second");
    EXPECT_TRUE(last->isSelected());
    EXPECT_FALSE(dock->tabButtons().front()->isSelected());
    EXPECT_FALSE(dock->emptyState().isVisible());
    // Every tab has a web view of its own, and changing the selection hides the other one without
    // destroying it.
    EXPECT_EQ(dock->shownWebView(), dock->webView(store.tabs().back().id));
    EXPECT_TRUE(dock->shownWebView()->isVisible());
    EXPECT_FALSE(dock->webView(store.tabs().front().id)->isVisible());
    EXPECT_GT(dock->tabButtons().front()->x() + dock->tabButtons().front()->width(), 0);
    EXPECT_LT(dock->tabButtons().front()->geometry().right(), last->geometry().left());
    EXPECT_LT(dock->tabRow().geometry().right(), dock->addButton().geometry().left());
}

TEST_F(ChatDockViewTest, RemoveTabOnTheSelectedTabDestroysItsViewAndSelectsTheFirst) {
    store.add(tab("a"));
    store.add(tab("b"));
    store.add(tab("c"));
    auto dock = makeDock();
    store.setSelectedID(store.tabs()[1].id);
    const Uuid removed = store.tabs()[1].id;
    // A QPointer turns null when its object is destroyed, which tells a deleted page from one that
    // is merely hidden.
    QPointer<ChatWebView> view = dock->webView(removed);
    ASSERT_TRUE(view);
    ChatTabButton* button = dock->tabButtons()[1];
    ASSERT_EQ(button->contextMenu().actions().size(), 1);
    EXPECT_EQ(button->contextMenu().actions()[0]->text(), "Remove tab");
    button->contextMenu().actions()[0]->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.isNull());
    ASSERT_EQ(store.tabs().size(), 2u);
    EXPECT_EQ(store.selectedID(), store.tabs()[0].id);
    ASSERT_EQ(dock->tabButtons().size(), 2u);
    EXPECT_TRUE(dock->tabButtons()[0]->isSelected());
    EXPECT_EQ(dock->shownWebView(), dock->webView(store.tabs()[0].id));
}

TEST_F(ChatDockViewTest, AddressesThatAreNoWebPageShowBlankPagesAndTheirButtonsWork) {
    // The first three are not http or https addresses, and the last has the scheme but no host.
    for (const char* address : {"not a url", "ftp://x.org/", "file:///etc/passwd", "https://"})
        store.add(tab(address, address));
    auto dock = makeDock();
    for (const ChatTab& t : store.tabs()) {
        SCOPED_TRACE(t.urlString.toStdString());
        EXPECT_FALSE(ChatWebView::loads(t.urlString));
        EXPECT_TRUE(dock->webView(t.id)->url().isEmpty());
    }
    // Buttons stand in the store's order, so button i belongs to tab i before and after the click.
    for (std::size_t i = 0; i < store.tabs().size(); ++i) {
        ChatTabButton* button = dock->tabButtons()[i];
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(store.selectedID(), store.tabs()[i].id);
        EXPECT_EQ(dock->shownWebView(), dock->webView(store.tabs()[i].id));
        EXPECT_TRUE(dock->tabButtons()[i]->isSelected());
    }
    EXPECT_TRUE(ChatWebView::loads("https://www.twitch.tv/popout/a/chat"));
}

TEST_F(ChatDockViewTest, ThirtyTabsShareOneRowWithoutWideningTheWindow) {
    for (int i = 0; i < 30; ++i) store.add(tab(QStringLiteral("channel number %1").arg(i)));
    QWidget window;
    // The window owns the dock and, as a local, goes before the fixture's store and profile do.
    auto* dock = new ChatDockView(store, profile, &window);
    window.resize(420, 720);
    dock->resize(420, 720);
    window.show();
    QCoreApplication::processEvents();
    // The larger of the hint and the set minimum is what a layout would respect. It must stay at
    // 340 with thirty tabs, or the row would force the window wider.
    EXPECT_EQ(dock->minimumSizeHint().expandedTo(dock->minimumSize()).width(), 340);
    EXPECT_EQ(dock->minimumWidth(), ChatDockView::kMinWidth);
    EXPECT_EQ(dock->minimumHeight(), ChatDockView::kMinHeight);
    const QRect row = dock->tabRow().geometry();
    EXPECT_LT(row.right(), dock->addButton().geometry().left());
    EXPECT_LE(dock->reloadButton().geometry().right(), 420 - 8);
    ASSERT_EQ(dock->tabButtons().size(), 30u);
    // Starts at -1 so that the first button may stand at 0. Each later one must begin past the end
    // of the one before, so none overlap.
    int previousRight = -1;
    for (const ChatTabButton* button : dock->tabButtons()) {
        EXPECT_EQ(button->y(), 0);
        EXPECT_GT(button->width(), 0);
        EXPECT_GT(button->x(), previousRight);
        previousRight = button->geometry().right();
    }
    EXPECT_LE(previousRight, row.width() - 1);
}

TEST(ChatTabRowWidths, WhatIsShortIsTakenFromTheWidestFirst) {
    struct Case {
        std::vector<int> wanted;
        int available;
        std::vector<int> widths;
    };
    // In the second case 200 is wanted and 150 is there. The widest gives way first, from 100 to
    // 60, and the last 10 is shared by the two now equal, giving 55 each while 40 is untouched. A
    // negative width is treated as no room.
    const Case cases[]{
        {{40, 60}, 200, {40, 60}},
        {{40, 100, 60}, 150, {40, 55, 55}},
        {{30, 30, 30}, 60, {20, 20, 20}},
        {{30, 30}, -5, {0, 0}},
        {{}, 10, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sharedWidths(c.wanted, c.available), c.widths);
    }
}

TEST_F(ChatDockViewTest, TheStripWithThreeTabsAndTheSecondSelected) {
    store.add(tab("mychannel"));
    store.add(tab("someone"));
    store.add(tab("YouTube"));
    store.setSelectedID(store.tabs()[1].id);
    auto dock = makeDock();
    // The row's last pixel, one more to turn it into a height, and the margin of 8 below: a row
    // ending at 31 gives a strip 40 high.
    const int stripHeight = dock->tabRow().geometry().bottom() + 8 + 1;

    EXPECT_TRUE(test::matchesGolden(dock->grab(QRect(0, 0, dock->width(), stripHeight)).toImage(),
                                    "chat-dock-strip-three-tabs"));
}

TEST_F(ChatDockViewTest, AddPresentsANewWindowModalSheetEachTime) {
    auto dock = makeDock();
    QPointer<AddChatSheet> first = dock->presentAddSheet();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(first->isVisible());
    first->cancelButton().click();
    QCoreApplication::processEvents();
    // Deferred deletions are not carried out by processEvents() outside a running event loop, so
    // they are sent by hand. The first sheet has to be gone, or findChild() below could return it
    // instead of the second.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    dock->addButton().click();
    auto* second = dock->findChild<AddChatSheet*>();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->field().text().isEmpty());
    EXPECT_EQ(second->kind(), ChatKind::twitch);
    // Closes the sheet so that it is not left open over the dock when the test ends.
    second->reject();
}

}  // namespace
}  // namespace qm
