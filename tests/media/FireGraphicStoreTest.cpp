/*
 * Checks how FireGraphicStore keeps its list of cues in a JSON file: what it writes, what it makes
 * of absent or malformed data and how it changes single entries. Most tests write a file or fill
 * one store, then open a store on it and compare the result with the file's content. A store reads
 * the file when it is constructed and saves on each upsert(). Loading leaves a file it could not
 * fully read in place; the next save first keeps it aside under another name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TempDir.h"
#include "base/AppPaths.h"
#include "media/FireGraphicStore.h"

namespace qm {
namespace {

using Move = LayerAnimation::Move;

class FireGraphicStoreTest : public testing::Test {
  protected:
    // Gives each test its own data directory, so the file() path and the files kept aside belong
    // to that test alone.
    test::ScopedDataDir data;
    std::filesystem::path file() const { return applicationSupportFile("fireGraphics.json"); }

    std::vector<std::filesystem::path> keptAside() const {
        std::vector<std::filesystem::path> kept;
        // Nothing may have been written yet, and iterating over a directory that does not exist
        // would throw.
        if (!std::filesystem::exists(applicationSupportDirectory())) return kept;
        for (const auto& entry : std::filesystem::directory_iterator(applicationSupportDirectory()))
            if (entry.path().filename().string().starts_with("fireGraphics.json.unreadable-"))
                kept.push_back(entry.path());
        return kept;
    }

    Json stored() const { return Json::parse(test::readFile(file())); }
};

// Fills in every optional field, so that all keys are written and a field lost on the way shows up
// in the comparison.
FireGraphic fullCue() {
    FireGraphic cue;
    cue.name = "Lower third";
    cue.overlayID = Uuid::generate();
    cue.sourceID = "overlay:ABC";
    cue.config = {{"title", "Ada"}, {"subtitle", "Host"}};
    cue.center = {0.25, 0.75};
    cue.size = {0.5, 0.125};
    cue.durationSeconds = 8;
    cue.soundID = Uuid::generate();
    LayerState look("overlay:ABC");
    look.opacity = 0.5;
    cue.state = look;
    cue.enterMove = Move::slideLeft;
    cue.enterDuration = 0.5;
    cue.exitMove = Move::fade;
    cue.exitDuration = 0.25;
    return cue;
}

TEST_F(FireGraphicStoreTest, FullAndBareCuesRoundTripWithTheirKeys) {
    FireGraphic bare;
    bare.name = "Bare";
    const FireGraphic full = fullCue();
    {
        FireGraphicStore store;
        store.upsert(full);
        store.upsert(bare);
    }
    const std::string bytes = test::readFile(file());
    EXPECT_EQ(bytes.find('\n'), std::string::npos) << "compact";
    const Json json = Json::parse(bytes);
    ASSERT_EQ(json.size(), 2u);
    // The bare cue lacks overlayID, sourceID, soundID and state. Empty optionals are left out
    // instead of written as null, so 14 keys become 10.
    EXPECT_EQ(json[0].size(), 14u);
    EXPECT_EQ(json[1].size(), 10u);
    EXPECT_EQ(json[0]["id"], full.id.toString());
    EXPECT_EQ(json[0]["enterMove"], "slideLeft");
    EXPECT_EQ(json[0]["center"], Json::array({0.25, 0.75}));
    // The order is looked up in the raw text, because it is the file's own order that matters
    // here.
    EXPECT_LT(bytes.find("\"id\""), bytes.find("\"name\"")) << "keys in field order";

    FireGraphicStore reloaded;
    ASSERT_EQ(reloaded.graphics().size(), 2u);
    EXPECT_EQ(reloaded.graphics()[0], full);
    EXPECT_EQ(reloaded.graphics()[1], bare);
    // Shows that the comparison reaches into the state; otherwise the equality above would not
    // prove that the look was restored.
    FireGraphic otherLook = full;
    otherLook.state->opacity = 0.75;
    EXPECT_NE(otherLook, full);
}

TEST_F(FireGraphicStoreTest, MissingAndNullKeysTakeTheirDefaults) {
    const Json allNull = {{"id", nullptr},        {"name", nullptr},
                          {"overlayID", nullptr}, {"sourceID", nullptr},
                          {"config", nullptr},    {"center", nullptr},
                          {"size", nullptr},      {"durationSeconds", nullptr},
                          {"soundID", nullptr},   {"state", nullptr},
                          {"enterMove", nullptr}, {"enterDuration", nullptr},
                          {"exitMove", nullptr},  {"exitDuration", nullptr}};
    // The first element has no keys at all and the second has each one set to null; both must load
    // alike.
    test::writeFile(file(), Json::array({Json::object(), allNull}).dump());
    Uuid firstIDs[2];
    // The file is loaded twice with no save in between. As it holds no ids, each load makes up new
    // ones, which also differ within one list.
    for (int start = 0; start < 2; ++start) {
        FireGraphicStore store;
        ASSERT_EQ(store.graphics().size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const FireGraphic& cue = store.graphics()[i];
            EXPECT_EQ(cue.name, "Cue");
            EXPECT_FALSE(cue.overlayID || cue.sourceID || cue.soundID || cue.state);
            EXPECT_TRUE(cue.config.empty());
            EXPECT_EQ(cue.center, (Point{0.5, 0.88}));
            EXPECT_EQ(cue.size, (Size{1.0, 0.2}));
            EXPECT_EQ(cue.durationSeconds, 0);
            EXPECT_EQ(cue.enterMove, Move::none);
            EXPECT_EQ(cue.enterDuration, 0.35);
            EXPECT_EQ(cue.exitMove, Move::none);
            EXPECT_EQ(cue.exitDuration, 0.3);
            if (start == 0)
                firstIDs[i] = cue.id;
            else
                EXPECT_NE(cue.id, firstIDs[i]) << "a new id on each load until saved";
        }
        EXPECT_NE(store.graphics()[0].id, store.graphics()[1].id);
    }
}

TEST_F(FireGraphicStoreTest, AnUnreadableStateDropsOnlyTheStateAndTheFileIsKeptAside) {
    // The opacity is text instead of a number. That costs the cue its whole state, but not its
    // name or duration.
    const Json element = {
        {"name", "Score"}, {"durationSeconds", 4}, {"state", {{"opacity", "half"}}}};
    const std::string original = Json::array({element}).dump();
    test::writeFile(file(), original);

    FireGraphicStore store;
    ASSERT_EQ(store.graphics().size(), 1u);
    EXPECT_EQ(store.graphics()[0].name, "Score");
    EXPECT_EQ(store.graphics()[0].durationSeconds, 4);
    EXPECT_FALSE(store.graphics()[0].state);
    // Loading alone moves nothing. Only the save below would overwrite the unreadable state, so
    // that is when the original is put aside.
    EXPECT_TRUE(keptAside().empty());

    store.upsert(store.graphics()[0]);
    const auto kept = keptAside();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(test::readFile(kept[0]), original);
    EXPECT_EQ(stored()[0]["name"], "Score");
}

TEST_F(FireGraphicStoreTest, AMalformedElementEmptiesTheListAndTheFileIsKeptAsideByteForByte) {
    const Json good = {{"name", "Good"}};
    // Each row is wrong in one way: an unknown move, a number given as text, a config value that
    // is not text, a center with one coordinate, a bad id, or an element that is no object. Unlike
    // a bad state, each of them makes the load give up the good element too.
    const std::pair<const char*, Json> bad[] = {
        {"enterMove", {{"enterMove", "zoom"}}}, {"durationSeconds", {{"durationSeconds", "5"}}},
        {"config", {{"config", {{"a", 1}}}}},   {"center", {{"center", {1}}}},
        {"id", {{"id", "not-a-uuid"}}},         {"element", 7},
    };
    for (const auto& [what, element] : bad) {
        SCOPED_TRACE(what);
        // The rows share one data directory, so the file kept by the row before has to go or the
        // count of one would fail.
        for (const auto& path : keptAside()) std::filesystem::remove(path);
        // Indented and ended with a line break, unlike the compact text the store writes, so equal
        // bytes prove that the original was kept and not encoded anew.
        const std::string original = Json::array({good, element}).dump(1) + "\n";
        test::writeFile(file(), original);
        FireGraphicStore store;
        EXPECT_TRUE(store.graphics().empty());
        FireGraphic fresh;
        fresh.name = "Fresh";
        store.upsert(fresh);
        const auto kept = keptAside();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(test::readFile(kept[0]), original);
        // Only the fresh cue is saved; the good element survives solely in the file kept aside.
        EXPECT_EQ(stored().size(), 1u);
    }
}

TEST_F(FireGraphicStoreTest, UpsertReplacesTheFirstSameIdInPlaceOrAppends) {
    FireGraphic a, b, c;
    a.name = "A";
    b.name = "B";
    c.name = "C";
    // The file is written directly because upsert() would replace the second cue with the same id
    // instead of adding it. Loading keeps such duplicates.
    test::writeFile(file(), Json::array({Json::parse(encodeFireGraphic(a).dump()),
                                         Json::parse(encodeFireGraphic(b).dump()),
                                         Json::parse(encodeFireGraphic(a).dump())})
                                .dump());
    FireGraphicStore store;
    int changes = 0;
    QObject::connect(&store, &FireGraphicStore::graphicsChanged, [&] { ++changes; });
    auto names = [&] {
        std::vector<std::string> list;
        for (const auto& cue : store.graphics()) list.push_back(cue.name);
        return list;
    };
    auto storedNames = [&] {
        std::vector<std::string> list;
        for (const auto& cue : stored()) list.push_back(cue["name"]);
        return list;
    };

    a.name = "A2";
    store.upsert(a);
    // Only the first of the two entries with this id changes, and it keeps its place; the later
    // duplicate still has the old name.
    EXPECT_EQ(names(), (std::vector<std::string>{"A2", "B", "A"}));
    EXPECT_EQ(storedNames(), names());
    // One upsert gives one signal, whether it replaces or, as below, appends.
    EXPECT_EQ(changes, 1);

    store.upsert(c);
    EXPECT_EQ(names(), (std::vector<std::string>{"A2", "B", "A", "C"}));
    EXPECT_EQ(storedNames(), names());
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(store.find(c.id));
    // find() also returns the first match, the same entry that upsert() replaced.
    EXPECT_EQ(store.find(a.id)->name, "A2");
}

TEST_F(FireGraphicStoreTest, NonFiniteNumbersAreSavedAsDefaultsAndLaterSavesWork) {
    FireGraphicStore store;
    FireGraphic cue = fullCue();
    // One bad coordinate discards the pair: the valid 0.5 is not kept, and the default (0.5, 0.88)
    // is saved. JSON has no form for NaN or infinity, so the duration likewise becomes 0.
    cue.center = {std::nan(""), 0.5};
    cue.durationSeconds = std::numeric_limits<double>::infinity();
    store.upsert(cue);
    EXPECT_EQ(stored()[0]["center"], Json::array({0.5, 0.88}));
    EXPECT_EQ(stored()[0]["durationSeconds"], 0);

    cue.name = "Renamed";
    // The cue passed in still holds the bad numbers, so this save has to cope with them again. Its
    // id is unchanged, which is why the reloaded list has one entry.
    store.upsert(cue);
    FireGraphicStore reloaded;
    ASSERT_EQ(reloaded.graphics().size(), 1u);
    EXPECT_EQ(reloaded.graphics()[0].name, "Renamed");
    EXPECT_EQ(reloaded.graphics()[0].center, (Point{0.5, 0.88}));
}

}  // namespace
}  // namespace qm
