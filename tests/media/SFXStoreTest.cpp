/*
 * Exercises the sound effect store against a real data folder and reads back the SFX folder and
 * index.json it leaves there. A store loads the index in its constructor; its check for starter
 * sounds runs from the main queue, and when starters must be rendered a worker does it and posts
 * the result back to that queue. The fixture's queue moves when a test runs it, so a test can stop
 * before the check, during the render or after the result is applied. A restart is a second store
 * on the same folder.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>

#include "LockedManualMainQueue.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "base/AppPaths.h"
#include "base/MainQueue.h"
#include "media/SFXStore.h"
#include "media/SFXSynth.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> starterFileNames() {
    std::vector<std::string> names;
    for (const auto& preset : SFXSynth::presets())
        names.push_back(SFXStore::builtinFileName(preset.name));
    return names;
}

std::vector<std::string> namesOf(const std::vector<SFXItem>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.name);
    return names;
}

// Members are built in this order and destroyed in reverse. The queue is made from the clock, so
// the clock must be declared before it.
class SFXStoreTest : public testing::Test {
  protected:
    test::ScopedDataDir data;
    ManualHostClock clock;
    test::LockedManualMainQueue queue{clock};
    fs::path dir() const { return applicationSupportDirectory() / "SFX"; }
    fs::path index() const { return dir() / "index.json"; }

    // A store whose built-in check has run; when it renders, the result is awaited and applied.
    std::unique_ptr<SFXStore> started(bool renders = true) {
        auto store = std::make_unique<SFXStore>(queue);
        queue.runDue();
        if (renders) {
            // The worker posts one result when it is done, even if its writes failed. The bounded
            // wait makes a stuck render fail the test instead of hanging it, and EXPECT is used
            // because ASSERT cannot leave a function that returns a value.
            EXPECT_TRUE(queue.waitForPending(1, std::chrono::seconds(20)));
            queue.runDue();
        }
        return store;
    }

    std::vector<fs::path> keptAside() const {
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(dir()))
            if (entry.path().filename().string().starts_with("index.json.unreadable-"))
                kept.push_back(entry.path());
        return kept;
    }

    void writeIndex(const Json& items) { test::writeFile(index(), items.dump()); }
};

TEST_F(SFXStoreTest, FirstStartWritesTheStartersAndTheSecondStartLeavesEverythingAlone) {
    std::vector<SFXItem> first;
    {
        auto store = started();
        first = store->sounds();
    }
    ASSERT_EQ(first.size(), 15u);
    const auto fileNames = starterFileNames();
    EXPECT_EQ(fileNames.front(), "builtin-ding.wav");
    // Letters become lower case and spaces become hyphens: "Double Beep" gives
    // builtin-double-beep.wav.
    EXPECT_EQ(fileNames[3], "builtin-double-beep.wav");
    EXPECT_EQ(fileNames.back(), "builtin-drum-hit.wav");
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(fileNames[i]);
        EXPECT_EQ(first[i].name, SFXSynth::presets()[i].name);
        EXPECT_EQ(first[i].fileName, fileNames[i]);
        EXPECT_TRUE(first[i].builtin);
        EXPECT_EQ(first[i].category, SFXCategory::effect);
        EXPECT_TRUE(fs::exists(dir() / fileNames[i]));
    }
    const std::string bytes = test::readFile(index());
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    // With the search below this pins the stored key order, id first and fileName, builtin,
    // category last, without spaces between them.
    EXPECT_EQ(bytes.substr(0, 8), "[{\"id\":\"");
    EXPECT_NE(
        bytes.find("\"fileName\":\"builtin-ding.wav\",\"builtin\":true,\"category\":\"effect\"}"),
        std::string::npos);

    // An unsorted stored order stays, and nothing is rendered or rewritten.
    Json reversed = Json::parse(bytes);
    // Drum Hit, the last starter, now leads. A store that sorted on load would put Ding back in
    // front.
    std::reverse(reversed.begin(), reversed.end());
    writeIndex(reversed);
    const std::string reversedBytes = test::readFile(index());
    // A starter rendered again would have the same bytes, so the write time is what would give it
    // away.
    const auto dingTime = fs::last_write_time(dir() / "builtin-ding.wav");
    {
        auto store = started(false);
        EXPECT_EQ(store->sounds().front().name, "Drum Hit");
        EXPECT_EQ(store->sounds().front().id, first.back().id);
    }
    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_EQ(test::readFile(index()), reversedBytes);
    EXPECT_EQ(fs::last_write_time(dir() / "builtin-ding.wav"), dingTime);
}

TEST_F(SFXStoreTest, AMissingStarterFileIsWrittenAgainAndARenamedStarterStaysOneItem) {
    std::vector<SFXItem> first;
    {
        auto store = started();
        first = store->sounds();
        store->rename(first[1].id, "My Chime");
    }
    // The index still lists Ding, so the file's absence alone must start the render.
    fs::remove(dir() / "builtin-ding.wav");
    auto store = started();
    EXPECT_TRUE(fs::exists(dir() / "builtin-ding.wav"));
    ASSERT_EQ(store->sounds().size(), 15u);
    const SFXItem* ding = store->find(first[0].id);
    ASSERT_TRUE(ding);
    EXPECT_EQ(ding->fileName, "builtin-ding.wav");
    const SFXItem* chime = store->find(first[1].id);
    ASSERT_TRUE(chime);
    EXPECT_EQ(chime->name, "My Chime");
    // A starter must be recognised by something other than its display name: looking for "Chime"
    // would miss "My Chime" and add a second entry.
    int chimeFiles = 0;
    for (const auto& item : store->sounds()) chimeFiles += item.fileName == "builtin-chime.wav";
    EXPECT_EQ(chimeFiles, 1);
}

TEST_F(SFXStoreTest, AnUnknownOrMissingCategoryLoadsAsEffect) {
    const Uuid id = Uuid::generate();
    const Json categories[] = {"ambient", 7, nullptr};
    for (const auto& category : categories) {
        SCOPED_TRACE(category.dump());
        Json item = {{"id", id.toString()},
                     {"name", "Horn"},
                     {"fileName", "user-horn.wav"},
                     {"builtin", false}};
        if (!category.is_null()) item["category"] = category;
        writeIndex(Json::array({item}));
        // The queue is not run, so no starters join and the list holds just what the constructor
        // read from the index.
        SFXStore store(queue);
        ASSERT_EQ(store.sounds().size(), 1u);
        EXPECT_EQ(store.sounds()[0].category, SFXCategory::effect);
        EXPECT_EQ(store.sounds()[0].name, "Horn");
    }
}

TEST_F(SFXStoreTest, AnUnreadableIndexIsKeptAsideAndTheStartersComeBack) {
    const Json good = {{"id", Uuid::generate().toString()},
                       {"name", "Horn"},
                       {"fileName", "user-horn.wav"},
                       {"builtin", false},
                       {"category", "effect"}};
    Json noBuiltin = good;
    noBuiltin.erase("builtin");
    Json badID = good;
    badID["id"] = "horn";
    Json ambient = good;
    ambient["category"] = "ambient";
    const std::pair<const char*, std::string> indexes[] = {
        {"without builtin", Json::array({good, noBuiltin}).dump()},
        {"bad id", Json::array({badID}).dump()},
        {"not JSON", "[{\"id\": "},
        {"unknown category", Json::array({ambient}).dump()},
    };
    for (const auto& [what, bytes] : indexes) {
        SCOPED_TRACE(what);
        fs::remove_all(dir());
        test::writeFile(dir() / "user-horn.wav", "horn");
        test::writeFile(index(), bytes);
        auto store = started();
        // The unknown category still loads, as effect, which makes 15 starters plus Horn. In the
        // first case one entry without builtin discards the whole index, so the valid Horn beside
        // it is not listed either.
        const bool listsHorn = std::string(what) == "unknown category";
        EXPECT_EQ(store->sounds().size(), listsHorn ? 16u : 15u);
        const auto kept = keptAside();
        ASSERT_EQ(kept.size(), 1u);
        // The index with the unknown category is kept aside too, although its item loads, because
        // the loaded item no longer carries the original word.
        EXPECT_EQ(test::readFile(kept[0]), bytes);
        EXPECT_EQ(test::readFile(dir() / "user-horn.wav"), "horn");
    }
}

TEST_F(SFXStoreTest, ImportCopiesTheFileUnderItsIdAndSorts) {
    auto store = started();
    test::TempDir outside;
    // An extension keeps its capitals, and a name without one is stored as .wav. The contents are
    // plain text: import does not check that a file is audio.
    test::writeFile(outside / "Horn.MP3", "ID3 horn bytes");
    test::writeFile(outside / "Bell", "bell bytes");

    const auto horn = store->importSound(outside / "Horn.MP3");
    ASSERT_TRUE(horn);
    EXPECT_EQ(horn->name, "Horn");
    EXPECT_EQ(horn->fileName, "user-" + horn->id.toString() + ".MP3");
    EXPECT_FALSE(horn->builtin);
    EXPECT_EQ(test::readFile(dir() / horn->fileName), "ID3 horn bytes");

    const auto bell = store->importSound(outside / "Bell");
    ASSERT_TRUE(bell);
    EXPECT_EQ(bell->fileName, "user-" + bell->id.toString() + ".wav");
    // The stored file name comes from the new id, so importing one source twice gives two entries
    // and two files.
    const auto again = store->importSound(outside / "Horn.MP3");
    ASSERT_TRUE(again);
    EXPECT_NE(again->id, horn->id);
    const auto names = namesOf(store->sounds());
    EXPECT_EQ(std::vector<std::string>(names.begin() + 15, names.end()),
              (std::vector<std::string>{"Bell", "Horn", "Horn"}));
    EXPECT_EQ(Json::parse(test::readFile(index())).size(), 18u);

    const std::string indexBefore = test::readFile(index());
    const auto filesBefore = std::distance(fs::directory_iterator(dir()), fs::directory_iterator());
    for (const fs::path& bad : {outside / "missing.wav", outside.path()}) {
        SCOPED_TRACE(bad.string());
        EXPECT_FALSE(store->importSound(bad));
    }
    EXPECT_EQ(store->sounds().size(), 18u);
    EXPECT_EQ(test::readFile(index()), indexBefore);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), filesBefore);
}

TEST_F(SFXStoreTest, RenameIgnoresBlankNamesAndStoresOthersAsGiven) {
    auto store = started();
    test::TempDir outside;
    test::writeFile(outside / "zebra.wav", "z");
    test::writeFile(outside / "apple.wav", "a");
    const auto zebra = store->importSound(outside / "zebra.wav");
    store->importSound(outside / "apple.wav");
    int changes = 0;
    QObject::connect(store.get(), &SFXStore::soundsChanged, [&] { ++changes; });

    store->rename(zebra->id, " \t ");
    store->rename(Uuid::generate(), "Nobody");
    EXPECT_EQ(changes, 0);
    store->rename(zebra->id, "  Bell ");
    // The spaces are stored, not trimmed, and take part in sorting: a space orders before letters,
    // so the former zebra moves from place 16 to 15, ahead of apple.
    EXPECT_EQ(store->sounds()[15].name, "  Bell ");
    EXPECT_EQ(store->sounds()[16].name, "apple");
    EXPECT_EQ(Json::parse(test::readFile(index()))[15]["name"], "  Bell ");
}

TEST_F(SFXStoreTest, DeleteRemovesOnlyImportedSoundsAndStaysInsideTheFolder) {
    auto store = started();
    test::TempDir outside;
    test::writeFile(outside / "b.wav", "b");
    test::writeFile(outside / "a.wav", "a");
    const auto b = store->importSound(outside / "b.wav");
    const auto a = store->importSound(outside / "a.wav");

    const std::string indexBefore = test::readFile(index());
    // Removing a starter does nothing: the list stays at 15 + 2 = 17, and its file and the index
    // are untouched.
    store->remove(store->sounds()[0].id);
    EXPECT_EQ(store->sounds().size(), 17u);
    EXPECT_TRUE(fs::exists(dir() / "builtin-ding.wav"));
    EXPECT_EQ(test::readFile(index()), indexBefore);

    store->remove(a->id);
    EXPECT_FALSE(fs::exists(dir() / a->fileName));
    EXPECT_EQ(store->sounds().back().id, b->id);
    EXPECT_EQ(Json::parse(test::readFile(index())).size(), 16u);

    // An index entry naming a file outside the folder.
    test::writeFile(dir().parent_path() / "outside.wav", "keep me");
    Json items = Json::parse(test::readFile(index()));
    items.push_back({{"id", Uuid::generate().toString()},
                     {"name", "Sneaky"},
                     {"fileName", "../outside.wav"},
                     {"builtin", false},
                     {"category", "effect"}});
    // Closed before the index is edited, because a store reads it in the constructor and this one
    // would miss the new entry.
    store.reset();
    writeIndex(items);
    store = started(false);
    ASSERT_EQ(store->sounds().back().name, "Sneaky");
    EXPECT_FALSE(store->fileFor(store->sounds().back()));
    store->remove(store->sounds().back().id);
    EXPECT_EQ(test::readFile(dir().parent_path() / "outside.wav"), "keep me");
    EXPECT_EQ(store->sounds().size(), 16u);
}

TEST_F(SFXStoreTest, BuiltinsSortFirstInStarterOrderThenNamesWithoutCase) {
    auto item = [](std::string name, bool builtin) {
        return Json{{"id", Uuid::generate().toString()},
                    {"name", name},
                    {"fileName", "f.wav"},
                    {"builtin", builtin},
                    {"category", "music"}};
    };
    writeIndex(Json::array(
        {item("beta", false), item("Alpha", false), item("Chime", true), item("Ding", true)}));
    SFXStore store(queue);
    store.sortSounds();
    // Ding before Chime is neither the stored nor the alphabetical order; it comes from their
    // places in the preset list.
    EXPECT_EQ(namesOf(store.sounds()),
              (std::vector<std::string>{"Ding", "Chime", "Alpha", "beta"}));
}

TEST_F(SFXStoreTest, AnImportDuringTheRenderStaysAndStartersAreAddedOnce) {
    // The steps of started() are spelled out here because the import has to fall between the
    // render's start and its result.
    SFXStore store(queue);
    queue.runDue();  // the render is under way on the worker
    test::TempDir outside;
    test::writeFile(outside / "Horn.wav", "horn");
    ASSERT_TRUE(store.importSound(outside / "Horn.wav"));
    ASSERT_TRUE(queue.waitForPending(1, std::chrono::seconds(20)));
    queue.runDue();
    // The result is merged into the current list, 15 starters plus Horn; putting back a list from
    // before the render would lose the import.
    EXPECT_EQ(store.sounds().size(), 16u);
    EXPECT_EQ(store.sounds().back().name, "Horn");
    EXPECT_EQ(Json::parse(test::readFile(index())).size(), 16u);
}

TEST_F(SFXStoreTest, DestroyingTheStoreDuringTheRenderWritesNothingLater) {
    {
        SFXStore store(queue);
        queue.runDue();
    }
    // Runs whatever the worker may have posted for the destroyed store; that must neither touch
    // the store nor write an index.
    queue.runDue();
    EXPECT_FALSE(fs::exists(index()));
}

TEST_F(SFXStoreTest, AnUnwritableFolderAddsNothingAndTheNextStartTriesAgain) {
    // A folder cannot be created below a plain file, whatever the user's permissions, so the
    // writes fail even for root.
    test::writeFile(data.path() / "plain", "a file, not a folder");
    const std::string blocked = (data.path() / "plain" / "data").string();
    ::setenv("QUILLMARROW_DATA_DIR", blocked.c_str(), 1);
    // The second round shows that a failed start is not remembered as done: the starters are
    // rendered again.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        test::LogCapture log;
        auto store = started();
        EXPECT_TRUE(store->sounds().empty());
        int failures = 0;
        for (const auto& line : log.lines())
            failures += line.starts_with("SFXSynth write failed for ");
        EXPECT_EQ(failures, 15);
    }
}

TEST(SFXStoreQtTest, TheStartersArriveOnTheQtEventLoop) {
    test::ScopedDataDir data;
    // QCoreApplication keeps references to argc and argv, so both are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "media_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QtMainQueue queue;
    SFXStore store(queue);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // No event loop is running here, so events are processed in turns of at most 50 ms until the
    // starters arrive or 20 seconds pass.
    while (store.sounds().size() < 15 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(store.sounds().size(), 15u);
    EXPECT_TRUE(fs::exists(applicationSupportDirectory() / "SFX" / "index.json"));
}

}  // namespace
}  // namespace qm
