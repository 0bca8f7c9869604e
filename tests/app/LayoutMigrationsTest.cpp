/*
 * Runs the one-time layout migrations on a temporary folder and compares the files they leave.
 * Tests write shared or per-deck files, call migrate(), and read the results back as JSON, as raw
 * bytes or as a directory listing. Two decks stand for two shows, so a test can give one of them
 * its own files and see the other receive the shared ones. The order seen from outside is that
 * shared files are copied to the shows first, and vertical files are then embedded into the
 * layouts.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "DamagedJson.h"
#include "TempDir.h"
#include "app/LayoutMigrations.h"
#include "base/ProcessSignals.h"
#include "base/Settings.h"
#include "scene/MixerScene.h"
#include "scene/SceneJson.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

MixerScene scene(const std::string& name, const std::string& source) {
    MixerScene made;
    made.name = name;
    made.layers.push_back(LayerState(source));
    return made;
}

class LayoutMigrations : public testing::Test {
  protected:
    // Writes the JSON directly and not through a store, so the bytes on disk are exactly what the
    // migration meets.
    void write(const std::string& name, const std::vector<MixerScene>& layouts) {
        test::writeFile(dir / name, Json(layouts).dump());
    }
    std::vector<MixerScene> read(const std::string& name) {
        // Throws when the file is missing or doesn't parse, which fails the test.
        return Json::parse(test::readFile(dir / name)).get<std::vector<MixerScene>>();
    }
    std::string layoutsOf(const Uuid& deck) { return "layouts-" + deck.toString() + ".json"; }
    std::string verticalsOf(const Uuid& deck) {
        return "verticalLayouts-" + deck.toString() + ".json";
    }
    void migrate() { runOneTimeLayoutMigrations(dir.path(), decks, settings); }
    // Every file's bytes and modification time.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot() {
        // Keyed by file name, so the comparison doesn't depend on the order in which the directory
        // is listed.
        std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            files[entry.path().filename().string()] = {test::readFile(entry.path()),
                                                       fs::last_write_time(entry.path())};
        return files;
    }

    test::TempDir dir;
    // Preferences live in a folder of their own, so they never show up in the listings and
    // snapshots of `dir`.
    test::TempDir prefs;
    Settings settings{prefs / "preferences.json"};
    std::vector<Uuid> decks = {Uuid::generate(), Uuid::generate()};
};

TEST_F(LayoutMigrations, SharedLayoutsAreCopiedToEveryShowAndKept) {
    write("layouts.json", {scene("Wide", "camera:a")});
    migrate();
    // Compared as bytes: the copy must be exact and not a decoded and rewritten list.
    EXPECT_EQ(test::readFile(dir / layoutsOf(decks[0])), test::readFile(dir / "layouts.json"));
    EXPECT_EQ(test::readFile(dir / layoutsOf(decks[1])), test::readFile(dir / "layouts.json"));
    EXPECT_EQ(settings.boolValue(kDeckLayoutsMigratedKey), true);
    EXPECT_EQ(settings.boolValue(kEmbeddedVerticalMigratedKey), true);
}

TEST_F(LayoutMigrations, AnExistingDestinationIsLeftAlone) {
    write("layouts.json", {scene("Old", "camera:a")});
    // Only the first show has a file of its own. The shared one must fill the gap for the second
    // without overwriting the first.
    write(layoutsOf(decks[0]), {scene("Mine", "camera:b")});
    migrate();
    EXPECT_EQ(read(layoutsOf(decks[0])).at(0).name, "Mine");
    EXPECT_EQ(read(layoutsOf(decks[1])).at(0).name, "Old");
}

TEST_F(LayoutMigrations, CompanionsAreEmbeddedAndOrphansBecomeVerticalOnly) {
    auto companion = scene("Tall", "camera:v");
    auto orphan = scene("Lonely", "camera:o");
    auto wide = scene("Wide", "camera:a");
    // Links the wide layout to a scene that lives in the vertical file, which is the old form the
    // migration folds into one layout.
    wide.companionLayoutID = companion.id;
    // Audio and transition are set so that the later checks can tell whether embedding drops
    // fields it has no business with.
    wide.audio.channels["mic"] = {};
    wide.transition = SceneTransition{};
    auto unknown = scene("Dangling", "camera:d");
    // A fresh id that matches nothing in the vertical file.
    unknown.companionLayoutID = Uuid::generate();
    write(layoutsOf(decks[0]), {wide, unknown});
    write(verticalsOf(decks[0]), {companion, orphan});
    migrate();

    const auto layouts = read(layoutsOf(decks[0]));
    // Two layouts plus the orphan make three. The companion adds no entry because it now lives
    // inside the first.
    ASSERT_EQ(layouts.size(), 3u);
    EXPECT_EQ(layouts[0].id, wide.id);
    EXPECT_EQ(layouts[0].name, "Wide");
    EXPECT_EQ(layouts[0].audio, wide.audio);
    EXPECT_EQ(layouts[0].transition, wide.transition);
    EXPECT_FALSE(layouts[0].companionLayoutID);
    EXPECT_EQ(layouts[0].verticalLayers, companion.layers);
    EXPECT_EQ(layouts[0].verticalGroups, companion.groups);
    // An unknown companion is only dropped.
    EXPECT_FALSE(layouts[1].companionLayoutID);
    EXPECT_FALSE(layouts[1].verticalLayers);
    // The orphan keeps its id as a vertical-only layout; the embedded one is not repeated.
    EXPECT_EQ(layouts[2].id, orphan.id);
    EXPECT_TRUE(layouts[2].layers.empty());
    EXPECT_EQ(layouts[2].verticalLayers, orphan.layers);
    // The vertical file is renamed once it is embedded, so its content remains as a backup but is
    // no longer found under its old name.
    EXPECT_FALSE(fs::exists(dir / verticalsOf(decks[0])));
    EXPECT_TRUE(fs::exists(dir / (verticalsOf(decks[0]) + ".bak")));
}

TEST_F(LayoutMigrations, AnEmptyVerticalFileTouchesNothingAndASecondStartChangesNoFile) {
    write(layoutsOf(decks[0]), {scene("Wide", "camera:a")});
    // An empty list is still an existing file: it keeps the shared vertical file from being copied
    // to this show.
    write(verticalsOf(decks[0]), {});
    write("verticalLayouts.json", {scene("Tall", "camera:v")});
    const auto before = test::readFile(dir / layoutsOf(decks[0]));
    migrate();
    EXPECT_EQ(test::readFile(dir / layoutsOf(decks[0])), before);
    EXPECT_TRUE(fs::exists(dir / verticalsOf(decks[0])));
    // The second show got the shared vertical file and had it embedded.
    EXPECT_EQ(read(layoutsOf(decks[1])).size(), 1u);

    // Taken after the first run. Modification times are part of it, so even a rewrite with
    // identical bytes would fail the comparison.
    const auto files = snapshot();
    migrate();
    EXPECT_EQ(snapshot(), files);
}

TEST_F(LayoutMigrations, AnUnreadableSharedLibraryIsKeptAsideAndCopiedNowhere) {
    // Three ways to be unusable: text that breaks off, arrays nested too deep, and valid JSON that
    // is not an array.
    for (const std::string& bytes :
         {std::string("[{broken"), test::nestedArrays(65), std::string(R"({"not": "an array"})")}) {
        SCOPED_TRACE(bytes.substr(0, 20));
        test::TempDir folder;
        test::TempDir preferences;
        // New settings for each round, so a "migrated" flag set by one round can't make the next
        // one skip its work.
        Settings fresh{preferences / "preferences.json"};
        test::writeFile(folder / "layouts.json", bytes);
        test::writeFile(folder / "verticalLayouts.json", Json(std::vector{scene("T", "c")}).dump());
        runOneTimeLayoutMigrations(folder.path(), decks, fresh);
        std::vector<std::string> aside;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            const auto name = entry.path().filename().string();
            ++files;
            if (name.find(".unreadable-") != std::string::npos) aside.push_back(name);
        }
        // Kept aside once, and no show's file began as a copy of it (it would be kept aside too).
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(aside[0].starts_with("layouts.json.unreadable-"));
        // The damaged bytes must survive unchanged under the new name.
        EXPECT_EQ(test::readFile(folder / aside[0]), bytes);
        EXPECT_FALSE(fs::exists(folder / "layouts.json"));
        // The six are the file kept aside, the shared verticalLayouts.json, and for each of the
        // two shows a layouts file and a vertical .bak.
        EXPECT_EQ(files, 6);
        // The readable vertical library still reached both shows, as their embedded designs.
        for (const auto& deck : decks) {
            EXPECT_TRUE(fs::exists(folder / (verticalsOf(deck) + ".bak")));
            EXPECT_EQ(Json::parse(test::readFile(folder / layoutsOf(deck))).size(), 1u);
        }
    }
}

TEST_F(LayoutMigrations, ACopyCutShortLeavesNoShowFile) {
    std::vector<MixerScene> many;
    for (int i = 0; i < 200; ++i) many.push_back(scene("Scene " + std::to_string(i), "camera:a"));
    write("layouts.json", many);
    // Guards the premise: the source must be well over the 16 KiB limit set below, or the copy
    // would succeed and prove nothing.
    ASSERT_GT(fs::file_size(dir / "layouts.json"), 32u * 1024);
    // The size limit applies to a whole process, so it is set in a child and the test process
    // keeps writing freely.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A full disk, or a kill, part of the way through the first copy.
        ::alarm(20);  // a child stuck on a lock another thread held at the fork ends anyway
        // Going over the limit raises SIGXFSZ, which ends a process by default. With the signal
        // ignored the write fails with an error instead, and the migration has to handle it.
        ignoreFileSizeSignal();
        const rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child leaves through _exit right after this, so it runs none of the fixture's
        // destructors on folders the parent still has to look at.
        migrate();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal, such as the alarm, fails here, so an empty result can't come from
    // a migration that never finished.
    ASSERT_TRUE(WIFEXITED(status));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const auto name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // A partial show file or a leftover temporary file fails here too, since only the source
        // may remain.
        EXPECT_EQ(name, "layouts.json");
    }
}

TEST_F(LayoutMigrations, AnUndecodableLayoutsFileIsKeptAsideBeforeItIsRewritten) {
    test::writeFile(dir / layoutsOf(decks[0]), "[{broken");
    write(verticalsOf(decks[0]), {scene("Tall", "camera:v")});
    migrate();
    // The broken file yields no layouts, so the one entry is the vertical scene turned into a
    // vertical-only layout.
    EXPECT_EQ(read(layoutsOf(decks[0])).size(), 1u);
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        // The suffix after the prefix varies, so the file is found by how its name starts and then
        // checked by content.
        if (entry.path().filename().string().starts_with(layoutsOf(decks[0]) + ".unreadable-"))
            keptAside = test::readFile(entry.path()) == "[{broken";
    }
    EXPECT_TRUE(keptAside);
}

}  // namespace
}  // namespace qm
