/*
 * Tests that a session survives a save and a load through session.json, and that a file which does
 * not decode is preserved. The store tests set up a ScopedDataDir before making a SessionStore,
 * since the file lies in the application support directory. The saved state comes from sample(),
 * whose single instance makes whole-state comparison possible.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "base/AppPaths.h"
#include "scene/SessionStore.h"

namespace qm {
namespace {

using test::readFile;
using test::ScopedDataDir;
using test::writeFile;

// Built once: scenes and layers get fresh ids every time they are made.
const SessionState& sample() {
    static const SessionState state = [] {
        SessionState state;
        state.program.name = "On air";
        state.program.layers = {LayerState("cam")};
        state.preview.name = "Next";
        state.transition = "slide";
        state.duration = 1.25;
        state.lockAspect = false;
        return state;
    }();
    return state;
}

TEST(SessionState, EveryKeyIsRequiredAndOthersAreIgnored) {
    const Json full = sample();
    // The five keys are the ones in the loop below; a new session field has to be added to both.
    EXPECT_EQ(full.size(), 5u);
    Json extra = full;
    extra["future"] = 1;
    EXPECT_EQ(extra.get<SessionState>(), sample());

    for (const char* key : {"program", "preview", "transition", "duration", "lockAspect"}) {
        SCOPED_TRACE(key);
        Json missing = full;
        missing.erase(key);
        EXPECT_ANY_THROW(missing.get<SessionState>());
        Json null = full;
        // A null is as bad as a missing key here, whereas a scene's own members accept null.
        null[key] = nullptr;
        EXPECT_ANY_THROW(null.get<SessionState>());
    }
    Json wrong = full;
    wrong["lockAspect"] = "yes";
    EXPECT_ANY_THROW(wrong.get<SessionState>());
}

TEST(SessionStore, SavesAndLoadsTheWholeState) {
    ScopedDataDir data;
    SessionStore store;
    EXPECT_EQ(store.fileURL(), applicationSupportFile("session.json"));
    EXPECT_FALSE(store.load());
    store.save(sample());
    // A second store does the loading, so the state has to come from the file and not from the
    // first store's memory.
    EXPECT_EQ(SessionStore().load(), sample());
}

TEST(SessionStore, UndecodableFileIsKeptAsideBeforeTheFirstWrite) {
    ScopedDataDir data;
    // This is valid JSON without duration and lockAspect, so it fails in decoding rather than in
    // parsing.
    const std::string broken = R"({"program": {}, "preview": {}, "transition": "cut"})";
    writeFile(applicationSupportFile("session.json"), broken);
    SessionStore store;
    EXPECT_FALSE(store.load());
    store.save(sample());
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(applicationSupportDirectory())) {
        if (entry.path().filename().string().starts_with("session.json.unreadable-")) {
            ++aside;
            EXPECT_EQ(readFile(entry.path()), broken);
        }
    }
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(store.load(), sample());
}

}  // namespace
}  // namespace qm
