/*
 * Covers the saved source records and the store that keeps them in sources.json. The SavedSource
 * tests pin the JSON: id, kind and name are required, optional fields are checked strictly, and
 * unset ones are not written. The SourcesStore tests set up a data directory before the store,
 * edit entries by id, and read the file or a second store to see that changes reach the disk
 * without a separate save. A file that does not decode gives an empty list and is set aside at the
 * next write.
 */
#include <gtest/gtest.h>

#include "DamagedJson.h"
#include "TempDir.h"
#include "base/AppPaths.h"
#include "scene/SourcesStore.h"

namespace qm {
namespace {

using test::readFile;
using test::ScopedDataDir;
using test::writeFile;

SavedSource source(std::string id, SavedSource::Kind kind, std::string name) {
    SavedSource s;
    s.id = std::move(id);
    s.kind = kind;
    s.name = std::move(name);
    return s;
}

// Reads the disk instead of the store's list, so a change made just in memory shows up as a
// failure.
Json fileJson(const SourcesStore& store) { return Json::parse(readFile(store.fileURL())); }

TEST(SavedSource, RoundTripsEveryFieldAndWritesOnlySetOnes) {
    SavedSource minimal = source("cam-1", SavedSource::Kind::camera, "Camera");
    const Json minimalJson = minimal;
    EXPECT_EQ(minimalJson, (Json{{"id", "cam-1"}, {"kind", "camera"}, {"name", "Camera"}}));
    EXPECT_EQ(minimalJson.get<SavedSource>(), minimal);

    SavedSource full = source("x", SavedSource::Kind::clip, "Clip");
    full.cameraUniqueID = "usb-1";
    // 4294967295 is the largest unsigned 32-bit value; the next number up is among the rejected
    // entries below.
    full.displayID = 4294967295u;
    full.appBundleID = "app";
    full.windowTitle = "Title";
    full.windowOwnerBundleID = "owner";
    full.filePath = "/media/clip.mov";
    full.overlayConfig = std::map<std::string, std::string>{{"title", "Hello"}};
    // The shape and text configs are held as plain JSON objects, while overlayConfig is a map from
    // string to string.
    full.shapeConfig = Json{{"kind", "rectangle"}, {"cornerRadius", 0.2}};
    full.ndiName = "HOST (Cam)";
    full.rtspURL = "rtsp://192.168.1.10/stream";
    full.textConfig = Json{{"text", "Live"}};
    full.text3DConfig = Json{{"text", "3D"}};
    full.browserURL = "https://example.org";
    full.trimStart = 1.5;
    full.trimEnd = 12.5;
    EXPECT_EQ(Json(full).get<SavedSource>(), full);
}

TEST(SavedSource, RejectsMalformedEntries) {
    // Kinds are matched by exact case, so "Camera" fails just like the unknown "webcam". A
    // displayID must be a whole number from 0 to 4294967295: -1, 4294967296 and 1.5 are refused
    // rather than wrapped or rounded. Values of the wrong type are not converted either, such as
    // the trim end given as the text "12".
    const char* cases[] = {
        R"({"kind": "camera", "name": "A"})",
        R"({"id": "a", "name": "A"})",
        R"({"id": "a", "kind": "Camera", "name": "A"})",
        R"({"id": "a", "kind": "webcam", "name": "A"})",
        R"({"id": "a", "kind": "camera"})",
        R"({"id": "a", "kind": "display", "name": "A", "displayID": -1})",
        R"({"id": "a", "kind": "display", "name": "A", "displayID": 4294967296})",
        R"({"id": "a", "kind": "display", "name": "A", "displayID": 1.5})",
        R"({"id": "a", "kind": "overlay", "name": "A", "overlayConfig": {"k": 1}})",
        R"({"id": "a", "kind": "shape", "name": "A", "shapeConfig": "round"})",
        R"({"id": "a", "kind": "clip", "name": "A", "trimEnd": "12"})",
        R"(["a"])",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_ANY_THROW(Json::parse(text).get<SavedSource>());
    }
}

TEST(SavedSource, NullOptionalsAndUnknownKeysAreIgnored) {
    const auto s = Json::parse(R"({"id": "a", "kind": "black", "name": "Black",
        "filePath": null, "trimStart": null, "future": [1, 2]})")
                       .get<SavedSource>();
    EXPECT_EQ(s, source("a", SavedSource::Kind::black, "Black"));
}

TEST(SourcesStore, UpsertReplacesInPlaceOrAppends) {
    ScopedDataDir data;
    SourcesStore store;
    int changed = 0;
    // A connection without a context object runs inside the emitting call, so the count is right
    // without an event loop.
    QObject::connect(&store, &SourcesStore::savedChanged, [&] { ++changed; });
    store.upsert(source("a", SavedSource::Kind::camera, "A"));
    store.upsert(source("b", SavedSource::Kind::image, "B"));
    // The id already exists, so the entry is replaced at index 0 and keeps its place before "b".
    // Replacing signals once, just like appending, which gives three signals in all.
    store.upsert(source("a", SavedSource::Kind::camera, "A2"));
    ASSERT_EQ(store.saved().size(), 2u);
    EXPECT_EQ(store.saved()[0].name, "A2");
    EXPECT_EQ(store.saved()[1].id, "b");
    EXPECT_EQ(changed, 3);

    // Constructing the store is enough to read the file; there is no separate load call.
    SourcesStore reloaded;
    EXPECT_EQ(reloaded.saved(), store.saved());
}

TEST(SourcesStore, RenameOverlayAndTrimOnlyTouchKnownEntries) {
    ScopedDataDir data;
    SourcesStore store;
    store.upsert(source("clip", SavedSource::Kind::clip, "Clip"));
    store.upsert(source("ov", SavedSource::Kind::overlay, "Overlay"));
    // The four edits that follow must leave these bytes as they are: an empty name is refused, and
    // an unknown id is ignored instead of adding an entry.
    const std::string before = readFile(store.fileURL());

    store.rename("clip", "");
    store.rename("missing", "New");
    store.setOverlayConfig("missing", std::map<std::string, std::string>{{"k", "v"}});
    store.setTrim("missing", 1, 2);
    EXPECT_EQ(readFile(store.fileURL()), before);
    EXPECT_EQ(store.saved()[0].name, "Clip");

    store.rename("clip", "Intro");
    store.setOverlayConfig("ov", std::map<std::string, std::string>{{"title", "Hi"}});
    // A start of 0 trims nothing, so it is stored as unset and no trimStart key is written, while
    // the end of 12.5 is.
    store.setTrim("clip", 0, 12.5);
    const Json file = fileJson(store);
    EXPECT_EQ(file[0]["name"], "Intro");
    EXPECT_FALSE(file[0].contains("trimStart"));
    EXPECT_EQ(file[0]["trimEnd"], 12.5);
    EXPECT_EQ(file[1]["overlayConfig"], (Json{{"title", "Hi"}}));

    // Each call sets both bounds, so passing no end clears the 12.5 from before instead of keeping
    // it.
    store.setTrim("clip", 2.0, std::nullopt);
    store.setOverlayConfig("ov", std::nullopt);
    EXPECT_EQ(store.saved()[0].trimStart, 2.0);
    EXPECT_FALSE(store.saved()[0].trimEnd);
    EXPECT_FALSE(fileJson(store)[1].contains("overlayConfig"));

    store.remove("clip");
    ASSERT_EQ(store.saved().size(), 1u);
    EXPECT_EQ(fileJson(store).size(), 1u);
}

TEST(SourcesStore, UndecodableFileLoadsEmptyAndIsKeptAside) {
    // An opaque shape config nested a million levels deep must not crash the load or the save.
    const std::string deepShape = R"([{"id": "a", "kind": "shape", "name": "A", "shapeConfig": )" +
                                  test::nestedArrays(1'000'000) + "}]";
    // In the first text one good entry stands beside an unknown kind, and the good one must not be
    // loaded alone, because the next write would then lose the other. The second text is JSON but
    // no array, and the third does not parse.
    const std::string cases[] = {
        R"([{"id": "a", "kind": "camera", "name": "A"}, {"id": "b", "kind": "hologram",
            "name": "B"}])",
        R"({"id": "a"})",
        "[{",
        deepShape,
    };
    for (const auto& text : cases) {
        // The trace is cut short because the last text runs to over a million characters.
        SCOPED_TRACE(text.substr(0, 80));
        // Each case gets its own directory, so a file set aside by one case is not counted in the
        // next.
        ScopedDataDir data;
        writeFile(applicationSupportFile("sources.json"), text);
        SourcesStore store;
        EXPECT_TRUE(store.saved().empty());
        // Loading alone must leave the bad file in place; it is moved aside when something is
        // about to be written.
        EXPECT_EQ(readFile(store.fileURL()), text);

        store.upsert(source("c", SavedSource::Kind::black, "C"));
        int asideCount = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(applicationSupportDirectory())) {
            if (entry.path().filename().string().starts_with("sources.json.unreadable-")) {
                ++asideCount;
                EXPECT_EQ(readFile(entry.path()), text);
            }
        }
        EXPECT_EQ(asideCount, 1);
        // The new file holds just the new entry, with nothing salvaged from the old text.
        EXPECT_EQ(fileJson(store), Json::array({Json(source("c", SavedSource::Kind::black, "C"))}));
    }
}

}  // namespace
}  // namespace qm
