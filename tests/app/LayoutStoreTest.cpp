/*
 * Exercises the layout store against real files in a private data folder. Tests either place bytes
 * on disk before opening a store or edit through the store, and then check the file directly or
 * through a second store that loads it afresh. Two rules run through them: loading leaves a file
 * it can't decode alone, and calls that change nothing don't write.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/LayoutStore.h"
#include "base/AppPaths.h"
#include "scene/MixerScene.h"
#include "scene/SceneJson.h"

namespace qm {
namespace {

// The id is left as MixerScene makes it, so separate calls give separate layouts unless a test
// copies an id over.
MixerScene named(const std::string& name, const std::string& source = "camera:a") {
    MixerScene scene;
    scene.name = name;
    scene.layers.push_back(LayerState(source));
    return scene;
}

std::vector<std::string> names(const LayoutStore& store) {
    std::vector<std::string> found;
    for (const auto& layout : store.layouts()) found.push_back(layout.name);
    return found;
}

// Counts the entries directly in the folder without descending, which reveals any extra file a
// load or save leaves behind.
std::size_t filesIn(const std::filesystem::path& folder) {
    return std::size_t(std::distance(std::filesystem::directory_iterator(folder),
                                     std::filesystem::directory_iterator()));
}

TEST(LayoutStore, FilesThatDoNotDecodeLoadEmptyAndStayUntouched) {
    // The last row is a valid array with an element that is not a layout, so one bad element makes
    // the whole list load empty.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty array", "[]"},
        {"not JSON", "layouts, but not JSON"},
        {"one object", R"({"id":"not an array"})"},
        {"array with a number", "[1]"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        test::ScopedDataDir data;
        test::writeFile(applicationSupportFile("layouts.json"), bytes);
        LayoutStore store("layouts.json");
        EXPECT_TRUE(store.layouts().empty());
        EXPECT_EQ(test::readFile(applicationSupportFile("layouts.json")), bytes);
        // Loading alone must not set a copy aside; that waits until something is about to be
        // saved.
        EXPECT_EQ(filesIn(applicationSupportDirectory()), 1u);
    }
}

TEST(LayoutStore, ASaveKeepsAnUndecodableFileAsideFirst) {
    test::ScopedDataDir data;
    test::writeFile(applicationSupportFile("layouts.json"), "[{");
    LayoutStore store("layouts.json");
    store.add(named("Wide"), "Wide");
    // The new layouts.json and the undecodable one under another name.
    EXPECT_EQ(filesIn(applicationSupportDirectory()), 2u);
    LayoutStore reread("layouts.json");
    EXPECT_EQ(names(reread), std::vector<std::string>{"Wide"});
}

TEST(LayoutStore, RepeatedIdsAreRepairedOnceAndWrittenBack) {
    test::ScopedDataDir data;
    auto first = named("One"), second = named("Two"), third = named("Three");
    // All three share one id, so a repair that only compared neighbours with the original list
    // could still leave two equal.
    second.id = first.id;
    third.id = first.id;
    test::writeFile(applicationSupportFile("layouts.json"),
                    Json(std::vector<MixerScene>{first, second, third}).dump());
    {
        // The store is closed at the end of this block, so the file is read after the repair has
        // been written.
        LayoutStore store("layouts.json");
        ASSERT_EQ(store.layouts().size(), 3u);
        EXPECT_EQ(store.layouts()[0].id, first.id);
        // The first holder keeps the id and later ones get new ones, so existing references to
        // that id still find a layout.
        EXPECT_NE(store.layouts()[1].id, first.id);
        EXPECT_NE(store.layouts()[2].id, first.id);
        EXPECT_NE(store.layouts()[1].id, store.layouts()[2].id);
    }
    const auto repaired = test::readFile(applicationSupportFile("layouts.json"));
    // The time stamp catches a second write even if the bytes came out the same.
    const auto stamp = std::filesystem::last_write_time(applicationSupportFile("layouts.json"));
    LayoutStore again("layouts.json");
    EXPECT_EQ(test::readFile(applicationSupportFile("layouts.json")), repaired);
    EXPECT_EQ(std::filesystem::last_write_time(applicationSupportFile("layouts.json")), stamp);
}

TEST(LayoutStore, AddDuplicateUpdateAndSwitch) {
    test::ScopedDataDir data;
    LayoutStore store("layouts.json");
    // Opening a store doesn't create its file; the first save does.
    EXPECT_FALSE(std::filesystem::exists(store.fileURL()));
    for (auto name : {"A", "B", "C"}) store.add(named(name), name);
    const auto passed = named("ignored");
    // An empty name asks for a generated one: with three layouts present it becomes "Scene 4". The
    // stored layout also gets its own id and not that of the scene passed in.
    store.add(passed, "");
    EXPECT_EQ(store.layouts().back().name, "Scene 4");
    EXPECT_NE(store.layouts().back().id, passed.id);

    // A copy and not a reference, because duplicate() inserts into the list and could move its
    // elements.
    const auto second = store.layouts()[1];
    store.duplicate(second.id);
    ASSERT_EQ(store.layouts().size(), 5u);
    // The duplicate goes right after its source: B is at index 1, so the copy is at 2 and C moves
    // to 3.
    const auto& copy = store.layouts()[2];
    EXPECT_EQ(copy.name, "B copy");
    EXPECT_NE(copy.id, second.id);
    EXPECT_EQ(copy.layers, second.layers);

    // updateContent keeps name, companion and 9:16 design and takes the scene's transition.
    auto stored = store.layouts()[0];
    store.setVerticalDesign(stored.id, named("9:16", "camera:v"));
    MixerScene edit = named("other name", "camera:b");
    edit.companionLayoutID = Uuid::generate();
    // An empty vertical design is set, not an absent one, to show that even that doesn't replace
    // the stored design.
    edit.verticalLayers = std::vector<LayerState>{};
    edit.transition = SceneTransition{};
    store.updateContent(stored.id, edit);
    const auto& updated = store.layouts()[0];
    EXPECT_EQ(updated.id, stored.id);
    EXPECT_EQ(updated.name, "A");
    EXPECT_FALSE(updated.companionLayoutID);
    ASSERT_TRUE(updated.verticalLayers);
    EXPECT_EQ(updated.verticalLayers->at(0).sourceID, "camera:v");
    EXPECT_EQ(updated.layers.at(0).sourceID, "camera:b");
    EXPECT_TRUE(updated.transition);

    // Reloaded from the file, the same list.
    LayoutStore reread("layouts.json");
    EXPECT_EQ(reread.layouts(), store.layouts());

    int published = 0;
    QObject::connect(&store, &LayoutStore::layoutsChanged, [&] { ++published; });
    store.switchFile("layouts.json");
    // Switching to the file already open is no change and publishes nothing.
    EXPECT_EQ(published, 0);
    store.switchFile("layouts-other.json");
    // The other file doesn't exist, so the list becomes empty, and listeners must hear of it.
    EXPECT_TRUE(store.layouts().empty());
    EXPECT_GE(published, 1);
}

TEST(LayoutStore, UnknownIdsAndEmptyNamesWriteNothing) {
    test::ScopedDataDir data;
    LayoutStore store("layouts.json");
    store.add(named("A"), "A");
    // The bytes are kept before the calls, so any of them that altered the file shows up in one
    // comparison.
    const auto bytes = test::readFile(store.fileURL());
    const auto id = store.layouts()[0].id;
    store.rename(id, "");
    store.rename(Uuid::generate(), "B");
    store.duplicate(Uuid::generate());
    store.removeVerticalDesign(Uuid::generate());
    EXPECT_EQ(test::readFile(store.fileURL()), bytes);
    EXPECT_EQ(LayoutStore::fileNameForDeck(id), "layouts-" + id.toString() + ".json");
}

}  // namespace
}  // namespace qm
