/*
 * Checks how the destination list moves between memory and its JSON file, and how stream keys are
 * kept apart from it in the keychain. The store reads the file when it is constructed, so the
 * tests set up a private data folder first, and any file to be loaded, then build the store.
 * Adding and updating lower values to the platform's limits and write the file, while loading
 * takes the values as they stand. The key helpers are static and work on a keychain and an id
 * alone.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "outputs/StreamDestinationStore.h"
#include "platform/keychain/InMemoryKeychain.h"

namespace qm {
namespace {

// Both 60 fps and 9000 kbps exceed the Facebook limits of 30 and 6000, so either field shows
// whether the limits were applied.
StreamDestination facebookAt60() {
    StreamDestination d;
    d.name = "Page";
    d.platform = StreamPlatform::facebook;
    d.serverURL = "rtmps://live-api-s.example.invalid:443/rtmp/";
    d.quality = {StreamResolution::p720, 60, 9000, 128};
    return d;
}

Json fileJson(const StreamDestinationStore& store) {
    return Json::parse(test::readFile(store.fileURL()));
}

TEST(StreamDestinationStore, AddClampsAppendsAndWritesTheFile) {
    test::ScopedDataDir dir;
    StreamDestinationStore store;
    EXPECT_TRUE(store.destinations().empty());
    EXPECT_EQ(store.fileURL().filename(), "streamDestinations.json");

    StreamDestination first;
    first.name = "Twitch";
    first.platform = StreamPlatform::twitch;
    first.bandwidthTest = true;
    store.add(first);
    store.add(facebookAt60());
    ASSERT_EQ(store.destinations().size(), 2u);
    EXPECT_EQ(store.destinations()[1].quality.fps, 30);
    EXPECT_EQ(store.destinations()[1].quality.videoBitrateKbps, 6000);

    const Json j = fileJson(store);
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["bandwidthTest"], true);
    // An unset optional leaves its key out of the record; a key written as null would still count
    // as contained.
    EXPECT_FALSE(j[1].contains("bandwidthTest"));
    EXPECT_FALSE(j[1].contains("canvas"));
    EXPECT_EQ(j[1]["quality"]["fps"], 30);

    // A second store on the same folder reads what the first one wrote, so equality covers the
    // lowered values and the unset optionals too.
    StreamDestinationStore reloaded;
    EXPECT_EQ(reloaded.destinations(), store.destinations());
}

TEST(StreamDestinationStore, UpdateReplacesByIdAndIgnoresUnknownIds) {
    test::ScopedDataDir dir;
    StreamDestinationStore store;
    auto d = facebookAt60();
    store.add(d);
    const auto before = test::readFile(store.fileURL());

    StreamDestination stranger = d;
    // Only the id and name differ from the stored record, so nothing but the id can mark this one
    // as unknown.
    stranger.id = Uuid::generate();
    stranger.name = "Other";
    store.update(stranger);
    EXPECT_EQ(store.destinations().size(), 1u);
    EXPECT_EQ(test::readFile(store.fileURL()), before);

    d.name = "Renamed";
    // Asking for 60 again shows that an update applies the platform limit just as adding does: 30
    // is stored.
    d.quality.fps = 60;
    store.update(d);
    ASSERT_EQ(store.destinations().size(), 1u);
    EXPECT_EQ(store.destinations()[0].name, "Renamed");
    EXPECT_EQ(store.destinations()[0].quality.fps, 30);
    EXPECT_EQ(fileJson(store)[0]["name"], "Renamed");
}

TEST(StreamDestinationStore, HandEditedRecordsAboveLimitsLoadUnchanged) {
    test::ScopedDataDir dir;
    // Converting straight to JSON bypasses add, so the file really holds 60 fps and 9000 kbps. It
    // has to exist before the store is constructed.
    Json record = facebookAt60();
    test::writeFile(dir.path() / "support" / "streamDestinations.json",
                    Json::array({record}).dump());
    StreamDestinationStore store;
    ASSERT_EQ(store.destinations().size(), 1u);
    EXPECT_EQ(store.destinations()[0].quality.fps, 60);
    EXPECT_EQ(store.destinations()[0].quality.videoBitrateKbps, 9000);
}

TEST(StreamDestinationStore, UndecodableFileLoadsEmptyAndIsKeptAsideBeforeTheNextSave) {
    // The first record is valid and the second lacks its serverURL. One bad record makes the whole
    // list load as empty, not as the one good entry.
    const std::string brokenRecord = [] {
        Json record = facebookAt60();
        record.erase("serverURL");
        Json good = facebookAt60();
        return Json::array({good, record}).dump();
    }();
    for (const std::string& contents : {brokenRecord, std::string("{not json")}) {
        SCOPED_TRACE(contents);
        // A fresh folder for each pass keeps the file set aside in the first pass out of the
        // second pass's count.
        test::ScopedDataDir dir;
        const auto path = dir.path() / "support" / "streamDestinations.json";
        test::writeFile(path, contents);
        StreamDestinationStore store;
        EXPECT_TRUE(store.destinations().empty());

        // This save would otherwise overwrite the contents that could not be read. They must
        // survive byte for byte under the other name, while the new file holds just the added
        // record.
        store.add(facebookAt60());
        int keptAside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
            const auto name = entry.path().filename().string();
            if (name.starts_with("streamDestinations.json.unreadable-")) {
                ++keptAside;
                EXPECT_EQ(test::readFile(entry.path()), contents);
            }
        }
        EXPECT_EQ(keptAside, 1);
        EXPECT_EQ(fileJson(store).size(), 1u);
    }
}

TEST(StreamDestinationStore, StreamKeysAreTrimmedReplacedAndRemoved) {
    InMemoryKeychain keychain;
    const auto id = Uuid::generate();
    const auto other = Uuid::generate();
    EXPECT_FALSE(StreamDestinationStore::loadStreamKey(keychain, id));

    ASSERT_TRUE(StreamDestinationStore::saveStreamKey(keychain, "  live_123_abc\n", id));
    EXPECT_EQ(StreamDestinationStore::loadStreamKey(keychain, id), "live_123_abc");
    // Reading the raw item proves the key was trimmed on saving, not on loading. The outer
    // optional layer tells whether the read worked, the inner one whether an item exists.
    auto raw = keychain.read(StreamDestinationStore::kStreamKeyService, id.toString());
    ASSERT_TRUE(raw && *raw);
    EXPECT_EQ(**raw, "live_123_abc");

    ASSERT_TRUE(StreamDestinationStore::saveStreamKey(keychain, "second", id));
    ASSERT_TRUE(StreamDestinationStore::saveStreamKey(keychain, "other-key", other));
    // Three saves under two ids leave two items, because "second" replaced the first key.
    EXPECT_EQ(keychain.itemCount(), 2u);
    EXPECT_EQ(StreamDestinationStore::loadStreamKey(keychain, id), "second");

    // A key of nothing but whitespace trims to nothing, and saving it removes the item and still
    // reports success.
    ASSERT_TRUE(StreamDestinationStore::saveStreamKey(keychain, " \t\r\n ", id));
    EXPECT_FALSE(StreamDestinationStore::loadStreamKey(keychain, id));
    EXPECT_EQ(keychain.itemCount(), 1u);
    ASSERT_TRUE(StreamDestinationStore::deleteStreamKey(keychain, other));
    EXPECT_EQ(keychain.itemCount(), 0u);
    // Deleting a key that is already gone counts as success, so callers need not check first.
    EXPECT_TRUE(StreamDestinationStore::deleteStreamKey(keychain, other));
}

TEST(StreamDestinationStore, KeysNeverReachTheFile) {
    test::ScopedDataDir dir;
    InMemoryKeychain keychain;
    StreamDestinationStore store;
    auto d = facebookAt60();
    store.add(d);
    StreamDestinationStore::saveStreamKey(keychain, "secret-key-123", d.id);
    // Saving again after the key is stored makes the file newer than the key, so a leak would
    // show.
    store.save();
    EXPECT_EQ(test::readFile(store.fileURL()).find("secret-key-123"), std::string::npos);
}

}  // namespace
}  // namespace qm
