/*
 * Checks that the preset list survives a round trip through its JSON file, that refused renames
 * leave that file alone, and that a file which can't be decoded gives an empty list without being
 * lost. Persistence is proved by making a second store and comparing its list with the first
 * one's. The store tests therefore set up their data directory before they make a store. The last
 * two tests look at presets alone and touch no file.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "base/AppPaths.h"
#include "base/JsonCoding.h"
#include "render/VideoEffectPresetStore.h"

namespace qm {
namespace {

// Two filters with details a careless round trip would lose: one is switched off, the other
// carries a parameter key that no filter defines.
std::vector<VideoFilterConfig> sampleStack() {
    auto blur = VideoFilterConfig::make(VideoFilterKind::gaussianBlur);
    blur.enabled = false;
    auto sepia = VideoFilterConfig::make(VideoFilterKind::sepia);
    sepia.params["unknownKey"] = 7;
    return {blur, sepia};
}

TEST(VideoEffectPresetStore, StartsEmptyAndWritesNothingUntilTheFirstAdd) {
    // Declared before the store, so it is also destroyed after it.
    test::ScopedDataDir data;
    VideoEffectPresetStore store;
    EXPECT_TRUE(store.presets().empty());
    EXPECT_FALSE(std::filesystem::exists(store.fileURL()));
    EXPECT_EQ(store.fileURL().filename(), "videoEffectPresets.json");
}

TEST(VideoEffectPresetStore, SavesAndReloadsAnEqualList) {
    test::ScopedDataDir data;
    std::vector<VideoEffectPreset> saved;
    {
        VideoEffectPresetStore store;
        // The three adds cover surrounding whitespace, including a newline, then a name already
        // taken once trimmed, then an empty name. The last is expected to become "My look 3", with
        // two presets already in the list.
        store.add("  Moody \n", sampleStack());
        store.add("Moody", {});
        store.add("", VideoEffectPreset::builtIns()[4].filters);
        saved = store.presets();
    }
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].name, "Moody");
    EXPECT_EQ(saved[0].symbol, "star.fill");
    EXPECT_EQ(saved[0].filters.size(), 2u);
    EXPECT_NE(saved[0].id, saved[1].id);
    EXPECT_EQ(saved[2].name, "My look 3");
    VideoEffectPresetStore reloaded;
    EXPECT_EQ(reloaded.presets(), saved);
    // Checked apart from the list comparison, so a preset equality that overlooked these fields
    // couldn't hide their loss.
    EXPECT_FALSE(reloaded.presets()[0].filters[0].enabled);
    EXPECT_EQ(reloaded.presets()[0].filters[1].params.at("unknownKey"), 7);
}

TEST(VideoEffectPresetStore, RenameAndRemove) {
    test::ScopedDataDir data;
    VideoEffectPresetStore store;
    auto first = store.add("Same", {});
    auto second = store.add("Same", {});
    // Taken after both adds; comparing the whole text later shows that neither refused rename
    // changed what is on disk.
    auto before = test::readFile(store.fileURL());

    store.rename(first.id, "   ");        // refused, not saved
    store.rename(Uuid::generate(), "X");  // unknown id
    EXPECT_EQ(store.presets()[0].name, "Same");
    EXPECT_EQ(test::readFile(store.fileURL()), before);

    store.rename(first.id, " Renamed ");
    EXPECT_EQ(store.presets()[0].name, "Renamed");
    // Both presets were added under the same name, so only the id can tell which one has to go.
    store.remove(second.id);
    ASSERT_EQ(store.presets().size(), 1u);
    EXPECT_EQ(store.presets()[0].id, first.id);
    EXPECT_EQ(VideoEffectPresetStore().presets(), store.presets());
}

TEST(VideoEffectPresetStore, UndecodableFileLoadsEmptyAndIsKeptAside) {
    struct Case {
        const char* name;
        Json file;
    };
    Json good = VideoEffectPreset{Uuid::generate(), "A", "star.fill", sampleStack()};
    Json badKind = good;
    badKind["filters"][0]["kind"] = "Blur";
    Json missingSymbol = good;
    missingSymbol.erase("symbol");
    // The first case puts a valid preset ahead of the broken one: a single bad entry empties the
    // whole list, with no partial load.
    for (const Case& c : {Case{"unknown kind", Json::array({good, badKind})},
                          Case{"missing key", Json::array({missingSymbol})},
                          Case{"not an array", Json::object()}}) {
        SCOPED_TRACE(c.name);
        test::ScopedDataDir data;
        // The broken file has to be in place before the store is constructed, and its directory
        // must exist before it can be written.
        const auto file = applicationSupportFile("videoEffectPresets.json");
        std::filesystem::create_directories(file.parent_path());
        test::writeFile(file, c.file.dump());
        VideoEffectPresetStore store;
        EXPECT_TRUE(store.presets().empty());
        // Adding forces a save to the same path, which would destroy the unreadable content if it
        // hadn't been moved away. Exactly one set-aside file must remain after it.
        store.add("New", {});
        int keptAside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            keptAside += entry.path().filename().string().find("unreadable") != std::string::npos;
        EXPECT_EQ(keptAside, 1);
    }
}

// The order counts as well as the names: they are compared by position, and looks are picked by
// index both below and in the reload test.
TEST(VideoEffectPreset, BuiltInLooksAreTheEighteenOfTheTable) {
    auto looks = VideoEffectPreset::builtIns();
    ASSERT_EQ(looks.size(), 18u);
    const char* names[] = {"Ghost",      "80s TV",    "VHS",       "Glitch",       "Camcorder",
                           "Retro Game", "Noir",      "Nostalgic", "Vintage",      "Polarized",
                           "Dreamy",     "Cyberpunk", "Thermal",   "Security cam", "Cinematic",
                           "Cool",       "Warm",      "Pop"};
    for (std::size_t i = 0; i < looks.size(); ++i) EXPECT_EQ(looks[i].name, names[i]);
    for (const auto& look : looks)
        for (const auto& config : look.filters) {
            EXPECT_TRUE(config.enabled);
            // Each filter must spell out every parameter its kind has a default for; the values
            // are free to differ from the defaults.
            for (const auto& [key, value] : defaults(config.kind)) {
                EXPECT_TRUE(config.params.count(key)) << look.name << " " << key;
            }
        }
    const auto& tv = looks[1];
    ASSERT_EQ(tv.filters.size(), 4u);
    EXPECT_EQ(tv.symbol, "tv");
    EXPECT_EQ(tv.filters[1].kind, VideoFilterKind::scanlines);
    EXPECT_EQ(tv.filters[1].params.at("intensity"), 0.35);
    EXPECT_EQ(looks[15].filters[0].params.at("tint"), -10);
    EXPECT_EQ(looks[14].filters[0].params.at("coverage"), 0.11);
}

TEST(VideoEffectPreset, FreshFiltersGetNewIdsAndKeepTheRest) {
    VideoEffectPreset preset{Uuid::generate(), "A", "star.fill", sampleStack()};
    // Two calls on the same preset, so that ids must differ from the source and also between
    // calls. Ids made once and reused would pass the first check and fail the second.
    auto once = preset.freshFilters(), twice = preset.freshFilters();
    ASSERT_EQ(once.size(), 2u);
    for (std::size_t i = 0; i < once.size(); ++i) {
        EXPECT_NE(once[i].id, preset.filters[i].id);
        EXPECT_NE(once[i].id, twice[i].id);
        EXPECT_EQ(once[i].kind, preset.filters[i].kind);
        EXPECT_EQ(once[i].enabled, preset.filters[i].enabled);
        EXPECT_EQ(once[i].params, preset.filters[i].params);
    }
}

}  // namespace
}  // namespace qm
