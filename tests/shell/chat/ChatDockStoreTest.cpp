/*
 * Checks the list of chat tabs and its selection, in memory and in the exact bytes of
 * chatTabs.json. A store reads the file when it is constructed, and adding or removing a tab
 * writes it again, so a test prepares a file, builds a store and compares both sides after each
 * change. A relaunch is played by building a second store on the same folder. The selection is not
 * part of the file, so a new store starts on its first tab.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DamagedJson.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "base/AppPaths.h"
#include "shell/chat/ChatDockStore.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Upper case is the form the store writes, so these can be pasted straight into the expected file
// contents.
constexpr char kA[] = "6B29FC40-CA47-1067-B31D-00DD010662DA";
constexpr char kB[] = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr char kC[] = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

// The parse result is dereferenced unchecked, so pass only well-formed ids.
Uuid uuid(const char* text) { return *Uuid::parse(text); }
ChatTab tab(const char* id, const char* name, const char* url = "https://x.org/") {
    return ChatTab{uuid(id), name, url};
}

class ChatDockStoreTest : public testing::Test {
  protected:
    // The folder has to exist before a test writes a file into it or keptAside() lists it. Members
    // are initialised before this body runs, so the path already lies in the temporary data
    // folder.
    ChatDockStoreTest() { fs::create_directories(applicationSupportDirectory()); }
    fs::path file() const { return applicationSupportFile("chatTabs.json"); }
    // Finds the copies of unreadable files by the start of their names, since the rest of the name
    // is not fixed here.
    std::vector<fs::path> keptAside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(applicationSupportDirectory())) {
            if (entry.path().filename().string().starts_with("chatTabs.json.unreadable-"))
                found.push_back(entry.path());
        }
        return found;
    }
    std::string bytes() const { return test::readFile(file()); }

    test::ScopedDataDir data;
};

TEST_F(ChatDockStoreTest, TabsAndSelectionFollowEveryChange) {
    // The outcome after one action on a store built over fileBefore. An absent fileAfter and "[]"
    // are different results: the first means that nothing was ever written, the second that an
    // empty list was.
    struct Case {
        const char* name;
        std::string fileBefore;  // empty: no file
        std::function<void(ChatDockStore&)> act;
        std::vector<std::string> names;
        std::optional<std::string> selected;   // a tab's name
        std::optional<std::string> fileAfter;  // nullopt: no file
    };
    const std::string three = std::string("[{\"id\":\"") + kA +
                              R"(","name":"a","urlString":"u"},)" + R"({"id":")" + kB +
                              R"(","name":"b","urlString":"u"},)" + R"({"id":")" + kC +
                              R"(","name":"c","urlString":"u"}])";
    // The entries "a" and "a2" share one id, so removing that id has to take both and leave only
    // "b".
    const std::string twins = std::string("[{\"id\":\"") + kA +
                              R"(","name":"a","urlString":"u"},)" + R"({"id":")" + kA +
                              R"(","name":"a2","urlString":"u"},)" + R"({"id":")" + kB +
                              R"(","name":"b","urlString":"u"}])";
    const std::vector<Case> cases{
        {"no file", "", [](ChatDockStore&) {}, {}, std::nullopt, std::nullopt},
        {"a file holding []", "[]", [](ChatDockStore&) {}, {}, std::nullopt, "[]"},
        {"add to an empty store",
         "",
         [](ChatDockStore& s) { s.add(tab(kA, "a", "u")); },
         {"a"},
         "a",
         std::string("[{\"id\":\"") + kA + R"(","name":"a","urlString":"u"}])"},
        {"removing the selected second selects the first",
         three,
         [](ChatDockStore& s) {
             // With "b" selected and removed from a, b, c, the selection goes to "a", the first
             // tab, and not to the neighbour "c".
             s.setSelectedID(uuid(kB));
             s.remove(uuid(kB));
         },
         {"a", "c"},
         "a",
         std::string("[{\"id\":\"") + kA + R"(","name":"a","urlString":"u"},)" + R"({"id":")" + kC +
             R"(","name":"c","urlString":"u"}])"},
        {"removing the only tab writes []",
         "",
         [](ChatDockStore& s) {
             // The add has already created the file, so removing the last tab leaves an empty list
             // in it and does not delete it.
             s.add(tab(kA, "a"));
             s.remove(uuid(kA));
         },
         {},
         std::nullopt,
         "[]"},
        {"removing an unselected tab keeps the selection",
         three,
         [](ChatDockStore& s) {
             // "c" moves from the third place to the second and stays selected, because the
             // selection follows the id and not the position.
             s.setSelectedID(uuid(kC));
             s.remove(uuid(kB));
         },
         {"a", "c"},
         "c",
         std::string("[{\"id\":\"") + kA + R"(","name":"a","urlString":"u"},)" + R"({"id":")" + kC +
             R"(","name":"c","urlString":"u"}])"},
        {"an unknown id rewrites the same bytes",
         three,
         [](ChatDockStore& s) { s.remove(Uuid::generate()); },
         {"a", "b", "c"},
         "a",
         three},
        {"two tabs with one id both go",
         twins,
         [](ChatDockStore& s) { s.remove(uuid(kA)); },
         {"b"},
         "b",
         std::string("[{\"id\":\"") + kB + R"(","name":"b","urlString":"u"}])"},
        {"selecting writes nothing",
         three,
         [](ChatDockStore& s) { s.setSelectedID(uuid(kC)); },
         {"a", "b", "c"},
         "c",
         three},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the previous case's file; removing a file that is not there is no error.
        fs::remove(file());
        if (!c.fileBefore.empty()) test::writeFile(file(), c.fileBefore);
        ChatDockStore store;
        c.act(store);
        std::vector<std::string> names;
        for (const ChatTab& t : store.tabs()) names.push_back(t.name.toStdString());
        EXPECT_EQ(names, c.names);
        std::optional<std::string> selected;
        // Turns the selected id into a tab's name. An id that matches no tab leaves this empty,
        // and the has_value() comparison below then catches it.
        for (const ChatTab& t : store.tabs()) {
            if (store.selectedID() == t.id) selected = t.name.toStdString();
        }
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(store.selectedID().has_value(), c.selected.has_value());
        if (c.fileAfter) {
            EXPECT_EQ(bytes(), *c.fileAfter);
        } else {
            EXPECT_FALSE(fs::exists(file()));
        }
    }
}

// Only the id tells tabs apart, so equal names and addresses are not merged, and the later one is
// selected.
TEST_F(ChatDockStoreTest, TheSameNameAndAddressTwiceGiveTwoTabs) {
    ChatDockStore store;
    store.add(ChatTab{Uuid::generate(), "a", "https://x.org/"});
    store.add(ChatTab{Uuid::generate(), "a", "https://x.org/"});
    ASSERT_EQ(store.tabs().size(), 2u);
    EXPECT_NE(store.tabs()[0].id, store.tabs()[1].id);
    EXPECT_EQ(store.selectedID(), store.tabs()[1].id);
}

TEST_F(ChatDockStoreTest, ARelaunchBringsTheTabsBackInOrderWithTheFirstSelected) {
    std::vector<ChatTab> added{tab(kA, "a", "https://www.twitch.tv/popout/a/chat"),
                               tab(kB, "b", "https://kick.com/popout/b/chat"),
                               tab(kC, "c & <i>", "not a url")};
    {
        ChatDockStore store;
        for (const ChatTab& t : added) store.add(t);
        // Selects the second tab on purpose: the new store comes up on the first, which shows that
        // the selection is not kept.
        store.setSelectedID(uuid(kB));
    }
    ChatDockStore again;
    EXPECT_EQ(again.tabs(), added);
    EXPECT_EQ(again.selectedID(), uuid(kA));
}

TEST_F(ChatDockStoreTest, TheFileIsCompactWithEscapedSlashesInItsOwnMemberOrder) {
    {
        ChatDockStore store;
        store.add(tab(kA, "a", "https://www.twitch.tv/popout/a/chat"));
        store.add(tab(kB, "b/c", "https://kick.com/popout/b/chat"));
    }
    // Slashes are escaped in the name as well as in the address: "b/c" is written as "b\/c".
    EXPECT_EQ(bytes(),
              std::string(R"([{"id":")") + kA +
                  R"(","name":"a","urlString":"https:\/\/www.twitch.tv\/popout\/a\/chat"},)" +
                  R"({"id":")" + kB +
                  R"(","name":"b\/c","urlString":"https:\/\/kick.com\/popout\/b\/chat"}])");
}

TEST_F(ChatDockStoreTest, EscapedAndPlainSlashesExtraMembersAndAnyOrderReadAlike) {
    // Four spellings of the same tab: a lower-case id, escaped slashes, an unknown member with the
    // order changed, and added white space.
    const std::vector<std::string> files{
        R"([{"id":"6b29fc40-ca47-1067-b31d-00dd010662da","name":"a","urlString":"https://x.org/c"}])",
        R"([{"id":"6B29FC40-CA47-1067-B31D-00DD010662DA","name":"a","urlString":"https:\/\/x.org\/c"}])",
        R"([{"urlString":"https://x.org/c","extra":[1,{"k":2}],"name":"a",)"
        R"("id":"6B29FC40-CA47-1067-B31D-00DD010662DA"}])",
        "[\n  {\"name\" : \"a\", \"id\" : \"6B29FC40-CA47-1067-B31D-00DD010662DA\",\n"
        "   \"urlString\" : \"https://x.org/c\"}\n]\n",
    };
    for (const std::string& bytesBefore : files) {
        SCOPED_TRACE(bytesBefore);
        test::writeFile(file(), bytesBefore);
        ChatDockStore store;
        ASSERT_EQ(store.tabs(), std::vector<ChatTab>{tab(kA, "a", "https://x.org/c")});
        // Removing an id that no tab has makes the store write the file without changing the list.
        // Whatever the input looked like, one form comes out, without the unknown member.
        store.remove(Uuid::generate());
        EXPECT_EQ(bytes(), std::string(R"([{"id":")") + kA +
                               R"(","name":"a","urlString":"https:\/\/x.org\/c"}])")
            << "a lower-case id is written back in upper case";
    }
}

TEST_F(ChatDockStoreTest, AnUndecodableFileGivesNoTabsAndIsKeptAsideAtTheFirstAdd) {
    auto damaged = test::damagedJsonFiles();
    // One bad entry spoils the whole file: the first object is complete, yet its tab is not loaded
    // either.
    damaged.push_back({"the second object lacks urlString",
                       std::string(R"([{"id":")") + kA + R"(","name":"a","urlString":"u"},)" +
                           R"({"id":")" + kB + R"(","name":"b"}])"});
    damaged.push_back(
        {"a number as name", std::string(R"([{"id":")") + kA + R"(","name":7,"urlString":"u"}])"});
    damaged.push_back({"an id that is not a UUID",
                       R"([{"id":"6B29FC40-CA47-1067-B31D","name":"a","urlString":"u"}])"});
    damaged.push_back({"an object, not an array",
                       std::string(R"({"id":")") + kA + R"(","name":"a","urlString":"u"})"});
    for (const auto& damagedFile : damaged) {
        SCOPED_TRACE(damagedFile.name);
        // Copies left by the previous file are removed, so that exactly one can be expected below.
        for (const auto& aside : keptAside()) fs::remove(aside);
        test::writeFile(file(), damagedFile.bytes);
        ChatDockStore store;
        EXPECT_TRUE(store.tabs().empty());
        EXPECT_FALSE(store.selectedID());
        EXPECT_EQ(bytes(), damagedFile.bytes) << "left untouched at start";

        store.add(tab(kC, "new", "u"));
        // The damaged bytes must survive in the copy while the new list, holding only the added
        // tab, takes the old file's place.
        const auto aside = keptAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(test::readFile(aside.front()), damagedFile.bytes);
        EXPECT_EQ(bytes(), std::string(R"([{"id":")") + kC + R"(","name":"new","urlString":"u"}])");
    }
}

TEST_F(ChatDockStoreTest, ADataFolderBelowARegularFileKeepsTheTabsInMemory) {
    // No folder can be created below a regular file, whatever rights the tests run with, so every
    // save in this test fails.
    test::writeFile(data.path() / "plain", "a file, not a folder");
    // The variable belongs to the whole process, so its value is kept here and put back once the
    // store is gone.
    const QByteArray previous = qgetenv("QUILLMARROW_DATA_DIR");
    qputenv("QUILLMARROW_DATA_DIR", QByteArray::fromStdString((data.path() / "plain").string()));
    test::LogCapture log;
    {
        ChatDockStore store;
        store.add(tab(kA, "a"));
        store.add(tab(kB, "b"));
        store.remove(uuid(kA));
        ASSERT_EQ(store.tabs().size(), 1u);
        EXPECT_EQ(store.tabs()[0].name, "b");
        EXPECT_EQ(store.selectedID(), uuid(kB));
    }
    qputenv("QUILLMARROW_DATA_DIR", previous);
    int failures = 0;
    // Each comparison counts as 0 or 1. Two adds and one remove make three saves, so three lines
    // are expected.
    for (const auto& line : test::LogCapture::lines()) failures += line.starts_with("Save failed");
    EXPECT_EQ(failures, 3) << "one line per failed write";
}

}  // namespace
}  // namespace qm
