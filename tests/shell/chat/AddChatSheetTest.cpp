/*
 * Uses the sheet for adding a chat as a person would, typing in its field and clicking its
 * buttons, and reads the outcome from the store it was opened on. The store lives in a temporary
 * data folder, so a test can also tell whether anything was saved by looking for the file. The
 * last test compares a picture of the sheet for each kind with a stored image.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "TempDir.h"
#include "base/AppPaths.h"
#include "shell/chat/AddChatSheet.h"
#include "shell/chat/ChatDockStore.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/SegmentedPicker.h"

namespace qm {
namespace {

class AddChatSheetTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { test::kitApplication(); }

    // Events are handled before the sheet is returned, so typing and grabbing meet a window that
    // has been shown and laid out.
    std::unique_ptr<AddChatSheet> openSheet() {
        auto sheet = std::make_unique<AddChatSheet>(store);
        sheet->show();
        QCoreApplication::processEvents();
        return sheet;
    }

    // Declared before the store, so the temporary data folder is set up first and outlives it.
    test::ScopedDataDir data;
    ChatDockStore store;
};

TEST_F(AddChatSheetTest, BlankEntriesLeaveAddDisabledAndReturnDoesNothing) {
    auto sheet = openSheet();
    EXPECT_EQ(sheet->width(), AddChatSheet::kWidth);
    EXPECT_TRUE(sheet->addButton().isDefault());
    EXPECT_FALSE(sheet->cancelButton().isDefault());
    EXPECT_FALSE(sheet->addButton().isEnabled());
    // Spaces alone count as blank, so the button stays disabled although the field has text.
    QTest::keyClicks(&sheet->field(), "   ");
    EXPECT_FALSE(sheet->addButton().isEnabled());
    QTest::keyClick(&sheet->field(), Qt::Key_Return);
    // Called directly as well, past the disabled button, to show that add() itself refuses a blank
    // entry.
    sheet->add();
    EXPECT_TRUE(store.tabs().empty());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(std::filesystem::exists(store.fileURL()));
}

TEST_F(AddChatSheetTest, SwitchingTheKindKeepsTheTextAndChangesPlaceholderAndHelp) {
    struct Case {
        ChatKind kind;
        const char* label;
        const char* placeholder;
        const char* help;
    };
    // Each kind's number is also the index of its segment in the picker, which the loop relies on
    // to find the button.
    const Case cases[]{
        {ChatKind::twitch, "Twitch", "Twitch channel name",
         "Just the channel name — opens the pop-out chat. Log in inside the tab to chat as "
         "yourself."},
        {ChatKind::kick, "Kick", "Kick channel name",
         "Just the channel name — opens Kick's pop-out chat."},
        {ChatKind::youTube, "YouTube", "YouTube watch URL or video ID",
         "Paste the live stream's watch URL (or the video id). YouTube chat is per-stream, so "
         "add a fresh tab each broadcast."},
        {ChatKind::customURL, "Custom URL", "https://…",
         "Any web page — chat services, dashboards, whatever you want docked."},
    };
    auto sheet = openSheet();
    // Typed once before the loop, so each pass checks that the text has survived all the switches
    // so far. The tags would show up any treatment of the text as markup.
    QTest::keyClicks(&sheet->field(), "Typed <b>Text</b>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QToolButton* segment = sheet->kindPicker().button(static_cast<int>(c.kind));
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->text(), QString::fromUtf8(c.label));
        segment->click();
        EXPECT_EQ(sheet->kind(), c.kind);
        EXPECT_EQ(sheet->field().text(), "Typed <b>Text</b>");
        EXPECT_EQ(sheet->field().placeholderText(), QString::fromUtf8(c.placeholder));
        EXPECT_EQ(sheet->help().text(), QString::fromUtf8(c.help));
    }
}

TEST_F(AddChatSheetTest, CancelAddsNothing) {
    auto sheet = openSheet();
    // The entry is a valid name, so it is the cancelling and not a blank field that keeps the
    // store empty.
    QTest::keyClicks(&sheet->field(), "somebody");
    sheet->cancelButton().click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_TRUE(store.tabs().empty());
    EXPECT_FALSE(std::filesystem::exists(store.fileURL()));
}

TEST_F(AddChatSheetTest, AddAppendsTheTabSelectsItSavesAndCloses) {
    // With a tab already there, the test can tell that the new one is appended and that the
    // selection moves to it.
    store.add(ChatTab{Uuid::generate(), "earlier", "https://x.org/"});
    auto sheet = openSheet();
    // Typed before the kind is changed to Kick. The spaces are trimmed and the name lowered, so "
    // SomeOne " becomes "someone" in both the tab's name and its address.
    QTest::keyClicks(&sheet->field(), "  SomeOne ");
    sheet->kindPicker().button(1)->click();
    ASSERT_TRUE(sheet->addButton().isEnabled());
    QTest::keyClick(&sheet->field(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    ASSERT_EQ(store.tabs().size(), 2u);
    EXPECT_EQ(store.tabs()[1].name, "someone");
    EXPECT_EQ(store.tabs()[1].urlString, "https://kick.com/popout/someone/chat");
    EXPECT_EQ(store.selectedID(), store.tabs()[1].id);
    // The file escapes slashes, so the text searched for carries the backslashes too.
    EXPECT_NE(test::readFile(store.fileURL()).find(R"("urlString":"https:\/\/kick.com)"),
              std::string::npos);
}

TEST_F(AddChatSheetTest, TheSheetForEachKind) {
    const char* names[]{"twitch", "kick", "youtube", "custom-url"};
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(names[kind]);
        auto sheet = openSheet();
        sheet->setKind(static_cast<ChatKind>(kind));
        // A new kind changes the help text, so the layout has to settle before the picture is
        // taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::matchesGolden(sheet->grab().toImage(),
                                        std::string("add-chat-sheet-") + names[kind]));
    }
}

}  // namespace
}  // namespace qm
