#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "shell/QuillmarrowApp.h"
#include "shell/WindowRegistry.h"
#include "shell/chat/ChatDockStore.h"
#include "shell/chat/ChatDockView.h"
#include "shell/chat/ChatTabButton.h"

namespace qm {
namespace {

TEST(ChatWindow, TheChatButtonsWindowShowsTheAppsTabsAgainAfterARelaunch) {
    test::kitApplication();
    test::AppModelFixture f;
    Uuid added;
    {
        QuillmarrowApp app(f.environment(), placeholderSlots());
        QWidget* window = app.windows().openWindow("qm-chat");
        ASSERT_TRUE(window);
        auto* dock = window->findChild<ChatDockView*>();
        ASSERT_TRUE(dock);
        EXPECT_TRUE(dock->tabButtons().empty());
        EXPECT_GE(window->minimumWidth(), ChatDockView::kMinWidth);
        app.chatDock().add(ChatTab{Uuid::generate(), "a chat", "not a url"});
        added = app.chatDock().tabs().back().id;
        ASSERT_EQ(dock->tabButtons().size(), 1u);
    }
    QuillmarrowApp app(f.environment(), placeholderSlots());
    auto* dock = app.windows().openWindow("qm-chat")->findChild<ChatDockView*>();
    ASSERT_TRUE(dock);
    ASSERT_EQ(dock->tabButtons().size(), 1u);
    EXPECT_EQ(dock->tabButtons()[0]->tab().id, added);
    EXPECT_TRUE(dock->tabButtons()[0]->isSelected());
    EXPECT_EQ(app.chatDock().selectedID(), added);
}

}  // namespace
}  // namespace qm
