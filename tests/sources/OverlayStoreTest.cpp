/*
 * Exercises the overlay store against real files and compares what it reports with what lies on
 * disk. Constructing a store creates the Overlays folder and loads index.json; adding writes a
 * page file plus an index entry, and removing undoes both. That index is the state shared between
 * stores, so tests damage it, forge it or open a second store on it. ScopedDataDir is declared
 * before the store because the store touches its folder while being constructed. The later tests
 * need no store: they pass page text through the static params() reader, including the pages that
 * OverlayTemplates generates.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TempDir.h"
#include "base/AppPaths.h"
#include "sources/OverlayStore.h"
#include "sources/OverlayTemplates.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

Json readJson(const fs::path& path) { return Json::parse(test::readFile(path)); }

// Tests for a prefix because the rest of the name is not fixed by these tests. The directory must
// exist, since the iterator throws otherwise.
bool anyFileStartsWith(const fs::path& dir, const std::string& prefix) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(prefix)) return true;
    }
    return false;
}

TEST(OverlayStoreTest, AFreshInstallationCreatesTheFolderAndTheFirstAddWritesPageAndIndex) {
    test::ScopedDataDir data;
    OverlayStore store;
    EXPECT_TRUE(fs::is_directory(applicationSupportDirectory() / "Overlays"));
    EXPECT_TRUE(store.overlays().empty());
    // Construction makes the folder but no index; the file first appears with the first add.
    EXPECT_FALSE(fs::exists(store.indexURL()));

    QSignalSpy changed(&store, &OverlayStore::overlaysChanged);
    const auto item = store.add("Lower Third", "<p>hello</p>");
    ASSERT_TRUE(item);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(item->fileName, item->id.toString() + ".html");
    // A UUID in text form has 36 characters and ".html" adds 5, so the name is 41 long.
    EXPECT_EQ(item->fileName.size(), 36u + 5u);
    // Upper-cases the whole name, then puts the lower-case extension back. The comparison
    // therefore holds only if the hex digits of the id are already upper case.
    EXPECT_EQ(item->fileName, [&] {
        std::string upper = item->fileName;
        for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        return upper.substr(0, 36) + ".html";
    }());
    EXPECT_EQ(test::readFile(store.dir() / item->fileName), "<p>hello</p>");
    const Json index = readJson(store.indexURL());
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(
        index[0],
        (Json{{"id", item->id.toString()}, {"name", "Lower Third"}, {"fileName", item->fileName}}));

    // A second store has nothing but the folder to read from, so equality shows that the index
    // holds the complete item.
    OverlayStore reloaded;
    EXPECT_EQ(reloaded.overlays(), store.overlays());
}

TEST(OverlayStoreTest, AnUndecodableIndexGivesAnEmptyListAndIsKeptAsideBeforeTheNextWrite) {
    test::ScopedDataDir data;
    const fs::path dir = applicationSupportDirectory() / "Overlays";
    // This is well-formed JSON, but its one entry lacks fileName. The failure is thus in decoding
    // the entry, not in parsing the text, and the result is an empty list.
    const std::string damaged =
        R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"No file"}])";
    test::writeFile(dir / "index.json", damaged);
    OverlayStore store;
    EXPECT_TRUE(store.overlays().empty());
    // The first write after the failed load is the moment at risk: it would replace the damaged
    // index with a list of one, losing the old content, unless that was set aside first.
    ASSERT_TRUE(store.add("New", "<p></p>"));
    EXPECT_EQ(readJson(store.indexURL()).size(), 1u);
    // Asserted before the loop, because the loop checks nothing when no file name matches.
    ASSERT_TRUE(anyFileStartsWith(dir, "index.json.unreadable-"));
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with("index.json.unreadable-")) {
            EXPECT_EQ(test::readFile(entry.path()), damaged);
        }
    }
}

TEST(OverlayStoreTest, DeletingLeavesAnUnknownIdAloneAndRemovesAnItemWhosePageIsGone) {
    test::ScopedDataDir data;
    OverlayStore store;
    const auto kept = store.add("Kept", "<p>kept</p>");
    const auto gone = store.add("Gone", "<p>gone</p>");
    ASSERT_TRUE(kept && gone);
    const std::string before = test::readFile(store.indexURL());

    QSignalSpy changed(&store, &OverlayStore::overlaysChanged);
    // A freshly generated id belongs to neither item. Such a removal must leave the index text as
    // it was and emit no signal.
    store.remove(Uuid::generate());
    EXPECT_EQ(test::readFile(store.indexURL()), before);
    EXPECT_EQ(changed.count(), 0);

    // The page is deleted behind the store's back. A missing file must not stop the removal, or
    // the entry could not be got rid of.
    fs::remove(store.dir() / gone->fileName);
    store.remove(gone->id);
    ASSERT_EQ(store.overlays().size(), 1u);
    EXPECT_EQ(store.overlays()[0], *kept);
    EXPECT_EQ(readJson(store.indexURL()).size(), 1u);

    store.remove(kept->id);
    EXPECT_FALSE(fs::exists(store.dir() / kept->fileName));
    // Removing the last item leaves an index that still parses, as an empty list; the file itself
    // is not deleted.
    EXPECT_TRUE(readJson(store.indexURL()).empty());
}

TEST(OverlayStoreTest, AnIndexEntryNamingAFileOutsideTheFolderNeverReachesIt) {
    // The first two names climb from Overlays to the victim file one level up, the second by way
    // of a subfolder. The names ".." and "." denote directories rather than pages.
    for (const std::string name : {"../victim.html", "sub/../../victim.html", "..", ".", ""}) {
        SCOPED_TRACE(name);
        test::ScopedDataDir data;
        test::writeFile(applicationSupportDirectory() / "victim.html", "keep me");
        test::writeFile(applicationSupportDirectory() / "Overlays" / "index.json",
                        Json::array({{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
                                      {"name", "Hostile"},
                                      {"fileName", name}}})
                            .dump());
        OverlayStore store;
        // The entry is still listed, so the user can remove it; it is pageURL() that refuses to
        // give a path for it.
        ASSERT_EQ(store.overlays().size(), 1u);
        EXPECT_FALSE(store.pageURL(store.overlays()[0]));
        store.remove(store.overlays()[0].id);
        EXPECT_TRUE(store.overlays().empty());
        EXPECT_EQ(test::readFile(applicationSupportDirectory() / "victim.html"), "keep me");
        // For the name "." a careless deletion would hit the Overlays folder itself, so its
        // survival is checked as well.
        EXPECT_TRUE(fs::is_directory(applicationSupportDirectory() / "Overlays"));
    }
}

TEST(OverlayStoreTest, ReadsTheFirstParameterBlockOfAPage) {
    const std::string block = R"([{"key":"title","label":"Title","type":"text","default":"Hi"},)"
                              R"( {"key":"n","label":"N","type":"number","default":"5"}])";
    const std::vector<OverlayParam> two = {{"title", "Title", "text", "Hi"},
                                           {"n", "N", "number", "5"}};
    struct Case {
        const char* name;
        std::string page;
        std::vector<OverlayParam> expected;
    };
    // One bad entry voids the block: an unquoted default of 5 or an absent default gives an empty
    // list, not a partial one. The id must be in double quotes, while its place among the
    // attributes is free. With two blocks the second is an empty array, so getting two parameters
    // proves that the first was used.
    const Case cases[] = {
        {"conventional",
         "<script id=\"qm-params\" type=\"application/json\">\n " + block + "\n</script>", two},
        {"other attributes first",
         "<script type=\"application/json\" id=\"qm-params\">" + block + "</script>", two},
        {"single quotes", "<script id='qm-params'>" + block + "</script>", {}},
        {"number default",
         R"(<script id="qm-params">[{"key":"n","label":"N","type":"number","default":5}])"
         "</script>",
         {}},
        {"two blocks",
         "<script id=\"qm-params\">" + block + "</script><script id=\"qm-params\">[]</script>",
         two},
        {"no closing tag", "<script id=\"qm-params\">" + block, {}},
        {"not an array", R"(<script id="qm-params">{"key":"n"}</script>)", {}},
        {"missing key",
         R"(<script id="qm-params">[{"key":"n","label":"N","type":"x"}]</script>)",
         {}},
        {"no block", "<p>nothing</p>", {}},
    };
    test::TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(folder / "page.html", "<html><body>" + c.page + "</body></html>");
        EXPECT_EQ(OverlayStore::params(folder / "page.html"), c.expected);
    }
    EXPECT_TRUE(OverlayStore::params(folder / "missing.html").empty());
}

TEST(OverlayStoreTest, StarFieldsAreRepeatableAndAShorterOneIsTheStartOfALonger) {
    const std::string forty = OverlayTemplates::starField(40);
    const std::string sixty = OverlayTemplates::starField(60);
    // The comma ties the prefix to a whole star: the 40 stars are followed by a separator, not by
    // the rest of a longer number.
    EXPECT_TRUE(sixty.starts_with(forty + ","));
    EXPECT_EQ(OverlayTemplates::starField(60), sixty);
    EXPECT_EQ(OverlayTemplates::starField(0), "");
    // Sixty stars need 59 separators, so a star must contain no comma of its own.
    EXPECT_EQ(std::count(sixty.begin(), sixty.end(), ','), 59);
    const std::string first = OverlayTemplates::starField(1);
    EXPECT_TRUE(forty.starts_with(first));
    EXPECT_TRUE(first.ends_with("px #fff"));
    // The first space must directly follow the first "px". In "12px 34px #fff" the space is at 4
    // and "px " at 2, and 2 + 2 = 4.
    EXPECT_EQ(first.find(' '), first.find("px ") + 2);
}

TEST(OverlayStoreTest, EveryStarterPageDeclaresItsParameters) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<OverlayParam> expected;
    };
    // The arguments of a template come back as the defaults of its parameters, numbers as text:
    // countdown(5, ...) declares "5". A number written without quotes would make params() return
    // nothing.
    const Case cases[] = {
        {"countdown",
         OverlayTemplates::countdown(5, "Starting Soon"),
         {{"minutes", "Minutes", "number", "5"}, {"title", "Title", "text", "Starting Soon"}}},
        {"lower third",
         OverlayTemplates::lowerThird("Your Name", "Title / Role"),
         {{"name", "Name", "text", "Your Name"}, {"subtitle", "Subtitle", "text", "Title / Role"}}},
        {"camera frame",
         OverlayTemplates::cameraFrame("#f72585"),
         {{"color", "Color", "text", "#f72585"}}},
        {"end card",
         OverlayTemplates::endCard("Thanks for Watching!", "see you next stream"),
         {{"title", "Title", "text", "Thanks for Watching!"},
          {"subtitle", "Subtitle", "text", "see you next stream"}}},
        {"dice roll", OverlayTemplates::diceRoll(2), {{"count", "Number of dice", "number", "2"}}},
    };
    test::TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.page.starts_with("<!DOCTYPE html>"));
        EXPECT_NE(c.page.find("<meta charset=\"utf-8\">"), std::string::npos);
        EXPECT_NE(c.page.find("window.applyQuillmarrowConfig"), std::string::npos);
        test::writeFile(folder / "starter.html", c.page);
        EXPECT_EQ(OverlayStore::params(folder / "starter.html"), c.expected);
    }
    const std::string card = OverlayTemplates::endCard("T", "S");
    EXPECT_NE(card.find(OverlayTemplates::starField(60)), std::string::npos);
    // The semicolon matters. The 60-star list begins with the 40-star list and a comma, so a
    // search for the bare 40 stars would succeed inside the longer list even if the shorter one
    // were absent.
    EXPECT_NE(card.find(OverlayTemplates::starField(40) + ";"), std::string::npos);
    EXPECT_NE(OverlayTemplates::diceRoll(2).find("window.quillmarrowReplay"), std::string::npos);
}

}  // namespace
}  // namespace qm
