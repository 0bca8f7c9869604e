/*
 * Runs the deck store against a real decks file and settings file in a temporary data directory.
 * Opening a second store on the same directory stands for a restart, and the file is decoded again
 * to compare it with what the store holds in memory. Whether an operation saved is read from the
 * file's inode. The tests cover the first start, the choice of the active show, edits to shows and
 * tiles, and a file that cannot be decoded.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "base/AppPaths.h"
#include "control/deck/DeckStore.h"

namespace qm {
namespace {

using test::readFile;
using test::writeFile;

// Serves as a sign that the file was saved: a save puts a new file in place of the old one, so the
// inode changes, while an untouched file keeps it. Gives 0 when the file cannot be examined.
ino_t inodeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class DeckStoreTest : public ::testing::Test {
  protected:
    std::filesystem::path decksFile() const { return applicationSupportFile("decks.json"); }
    // Each call builds a new store on the shared settings and data directory, so it sees just what
    // earlier stores have written.
    std::unique_ptr<DeckStore> open() { return std::make_unique<DeckStore>(settings_); }
    // Throws if the file is missing or does not decode, which fails the test that asked.
    std::vector<Deck> onDisk() const {
        return Json::parse(readFile(decksFile())).get<std::vector<Deck>>();
    }

    // Must stay above settings_, whose initializer asks it for the path. Members are destroyed in
    // reverse order, so the directory also outlives the settings.
    test::ScopedDataDir data_;
    Settings settings_{data_.path() / "preferences.json"};
};

// A missing file and a file with an empty list must lead to the same result: one show, made active
// and saved at once.
TEST_F(DeckStoreTest, FirstStartWritesShowOneAndRemembersIt) {
    for (const char* existing : {"", "[]"}) {
        SCOPED_TRACE(existing);
        if (*existing)
            writeFile(decksFile(), existing);
        else
            std::filesystem::remove(decksFile());
        // Clears the id stored by the round before, so each round starts with no active show on
        // record.
        settings_.remove(DeckStore::kActiveDeckKey);

        auto store = open();
        ASSERT_EQ(store->decks().size(), 1u);
        const Deck& show = store->decks()[0];
        EXPECT_EQ(show.name, "Show 1");
        EXPECT_TRUE(show.tiles.empty());
        EXPECT_EQ(store->activeDeckID(), show.id);
        // Compares addresses: the active deck is the element in the store's own list, not a copy.
        EXPECT_EQ(store->activeDeck(), &show);
        EXPECT_EQ(onDisk(), store->decks());
        EXPECT_EQ(settings_.stringValue(DeckStore::kActiveDeckKey), show.id.toString());
        EXPECT_EQ(readFile(decksFile()), Json(store->decks()).dump());  // compact
    }
}

// Tries a text that is no id at all and a well-formed id that belongs to no show. Both fall back
// to the first show, and the setting is corrected on opening, not at the next change.
TEST_F(DeckStoreTest, AStoredActiveIdThatNamesNoShowGivesTheFirstAndIsRewritten) {
    {
        // The inner scope closes this store before others are opened on the same files.
        auto store = open();
        store->addDeck("Second");
    }
    for (const char* stored : {"not a uuid", "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9"}) {
        SCOPED_TRACE(stored);
        settings_.setString(DeckStore::kActiveDeckKey, stored);
        auto store = open();
        ASSERT_EQ(store->decks().size(), 2u);
        EXPECT_EQ(store->activeDeckID(), store->decks()[0].id);
        EXPECT_EQ(settings_.stringValue(DeckStore::kActiveDeckKey),
                  store->decks()[0].id.toString());
    }
    // A known id survives a restart.
    auto store = open();
    store->setActiveDeckID(store->decks()[1].id);
    // Opens another store while the first still exists, so the choice must have reached the
    // settings when it was made and not when the store is destroyed.
    EXPECT_EQ(open()->activeDeckID(), store->decks()[1].id);
}

// An empty name is replaced by Show and the new count: with one show present the next is Show 2,
// and the third one added is Show 4.
TEST_F(DeckStoreTest, NewShowsAreNamedAfterTheCountAndBecomeActive) {
    auto store = open();
    store->addDeck("");
    store->addDeck("");
    EXPECT_EQ(store->decks()[1].name, "Show 2");
    store->addDeck("");
    EXPECT_EQ(store->decks()[3].name, "Show 4");
    EXPECT_EQ(store->activeDeckID(), store->decks()[3].id);

    auto twoShows = open();
    twoShows->setDecks(
        {Deck{Uuid::generate(), "Show 1", {}}, Deck{Uuid::generate(), "Show 2", {}}});
    // One show named Show 2 is left. The next name comes from the count, 1 + 1 = 2, so a second
    // Show 2 appears: names are not unique, and shows must be told apart by id.
    twoShows->deleteDeck(twoShows->decks()[0].id);
    twoShows->addDeck("");
    ASSERT_EQ(twoShows->decks().size(), 2u);
    EXPECT_EQ(twoShows->decks()[0].name, "Show 2");
    EXPECT_EQ(twoShows->decks()[1].name, "Show 2");
    EXPECT_EQ(onDisk(), twoShows->decks());
}

// A rename to an empty name, a rename of an unknown show and edits to a tile outside the active
// show must all leave the file alone.
TEST_F(DeckStoreTest, OperationsThatChangeNothingDoNotWrite) {
    auto store = open();
    store->addTile(DeckAction::plain(DeckAction::Case::take));
    const Uuid first = store->decks()[0].id;
    DeckTile elsewhere = store->decks()[0].tiles[0];
    store->addDeck("Other");  // now active
    // Taken after the last setup step that saves; one later comparison then covers all the calls
    // in between.
    const auto inode = inodeOf(decksFile());

    store->renameDeck(first, "");
    store->renameDeck(Uuid::generate(), "Nobody");
    elsewhere.label = "moved";
    store->updateTile(elsewhere);  // lives in the other show
    store->moveTile(elsewhere.id, 1, 1);
    store->setSoundMode(elsewhere.id, SoundTileMode::loop);
    EXPECT_EQ(inodeOf(decksFile()), inode);
    EXPECT_EQ(store->decks()[0].name, "Show 1");
    EXPECT_FALSE(store->decks()[0].tiles[0].label);

    // removeTile saves whenever there is an active show, also for an unknown id.
    store->removeTile(Uuid::generate());
    EXPECT_NE(inodeOf(decksFile()), inode);
    store->renameDeck(first, "Renamed");
    EXPECT_EQ(onDisk()[0].name, "Renamed");
}

// Deleting the last show puts a fresh Show 1 with a new id in its place, so the list is never left
// empty by it.
TEST_F(DeckStoreTest, DeletingShowsKeepsOneAndTheActiveOne) {
    auto store = open();
    const Uuid only = store->decks()[0].id;
    store->deleteDeck(only);
    ASSERT_EQ(store->decks().size(), 1u);
    EXPECT_EQ(store->decks()[0].name, "Show 1");
    EXPECT_NE(store->decks()[0].id, only);
    EXPECT_EQ(store->activeDeckID(), store->decks()[0].id);

    store->addDeck("Active");
    const Uuid active = store->decks()[1].id;
    // The active show moves from index 1 to index 0 here and stays active, because it is
    // remembered by id and not by position.
    store->deleteDeck(store->decks()[0].id);
    EXPECT_EQ(store->activeDeckID(), active);
    EXPECT_EQ(onDisk().size(), 1u);
}

TEST_F(DeckStoreTest, TileOperationsWorkOnTheActiveShowOrTheFirst) {
    auto store = open();
    store->addDeck("Second");
    store->setActiveDeckID(Uuid::generate());  // names no show: the first one is used
    store->addTile(DeckAction::withText(DeckAction::Case::channelFader, "mic"), "Mic");
    ASSERT_EQ(store->decks()[0].tiles.size(), 1u);
    EXPECT_TRUE(store->decks()[1].tiles.empty());
    const DeckTile& tile = store->decks()[0].tiles[0];
    EXPECT_EQ(tile.label, "Mic");
    EXPECT_FALSE(tile.gridX);

    int changes = 0;
    QObject::connect(store.get(), &DeckStore::changed, [&] { ++changes; });
    const auto inode = inodeOf(decksFile());
    // The column is clamped, so -1 is stored as 0, while row 3 is kept as given.
    store->moveTile(tile.id, -1, 3);
    EXPECT_EQ(changes, 2);  // gridX, then gridY
    EXPECT_NE(inodeOf(decksFile()), inode);
    EXPECT_EQ(onDisk()[0].tiles[0].gridX, 0);
    EXPECT_EQ(onDisk()[0].tiles[0].gridY, 3);

    store->setSoundMode(tile.id, SoundTileMode::stop);
    // A copy, edited apart from the store and then handed back whole to updateTile.
    DeckTile changed = store->decks()[0].tiles[0];
    EXPECT_EQ(changed.soundMode, SoundTileMode::stop);
    changed.colorHex = "#112233";
    store->updateTile(changed);
    EXPECT_EQ(onDisk()[0].tiles[0], changed);
    store->removeTile(changed.id);
    EXPECT_TRUE(onDisk()[0].tiles.empty());
}

// The file must not be lost when a fresh show is written over its name: it is moved or copied to a
// name of its own first, byte for byte.
TEST_F(DeckStoreTest, AnUndecodableFileIsKeptAsideWithItsBytes) {
    // The first tile is valid and the second has a size in lower case, which is enough to make the
    // whole file undecodable.
    const std::string bytes =
        R"([{"id":"0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9","name":"Live","tiles":[)"
        R"({"id":"5D0C1D3E-8B5A-4C47-9F0E-1F2A3B4C5D6E","action":{"take":{}}},)"
        R"({"id":"6D0C1D3E-8B5A-4C47-9F0E-1F2A3B4C5D6E","action":{"take":{}},"size":"large"}]}])";
    writeFile(decksFile(), bytes);
    auto store = open();
    ASSERT_EQ(store->decks().size(), 1u);
    EXPECT_EQ(store->decks()[0].name, "Show 1");
    EXPECT_EQ(onDisk(), store->decks());

    std::vector<std::filesystem::path> kept;
    // Just the start of the name is fixed, so the directory is searched, and exactly one such file
    // may exist.
    for (const auto& entry : std::filesystem::directory_iterator(applicationSupportDirectory())) {
        if (entry.path().filename().string().starts_with("decks.json.unreadable-")) {
            kept.push_back(entry.path());
        }
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), bytes);
}

}  // namespace
}  // namespace qm
