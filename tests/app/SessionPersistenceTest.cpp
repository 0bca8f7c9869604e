/*
 * Tests how the two switchers' sessions are restored from disk and settings and then saved again.
 * A case writes a file or a setting first, calls `start()` to run the restore steps and begin the
 * autosave, and then moves the manual queue forward to let delayed writes happen. The vertical
 * session lives in a JSON file, while the studio modes are plain settings. Results are read from
 * the switchers, from the file and from the settings.
 */
#include <gtest/gtest.h>

#include <memory>

#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "app/SessionPersistence.h"
#include "base/AppPaths.h"
#include "base/Settings.h"
#include "scene/SceneJson.h"
#include "scene/SessionStore.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

LayerState layerOf(const std::string& source) {
    LayerState layer(source);
    layer.center = {0.5, 0.5};
    layer.size = {0.5, 0.5};
    return layer;
}

MixerScene sceneWith(const std::string& name, const std::string& source) {
    MixerScene scene;
    scene.name = name;
    scene.layers.push_back(layerOf(source));
    return scene;
}

// The persistence alone over the two switchers it keeps, restored in the order the model runs
// its steps: the vertical session, then the main session and its studio mode, then the autosave.
struct TwoSwitchers {
    // Files and settings that a test wants restored must be in place before this call. Starting
    // the autosave last keeps it from writing over the vertical file before that has been read.
    SessionPersistence& start() {
        sessions.restoreVerticalSession();
        sessions.restoreSession();
        sessions.restoreStudioMode();
        sessions.startAutosave();
        return sessions;
    }
    std::filesystem::path verticalFile() { return applicationSupportFile("verticalCanvas.json"); }

    test::ScopedDataDir data;
    ManualHostClock clock{1000};
    test::LockedManualMainQueue queue{clock};
    Settings settings{data.path() / "preferences.json"};
    SwitcherEngine mainSwitcher{SwitcherEngine::Role::main, clock, queue};
    SwitcherEngine vertical{SwitcherEngine::Role::vertical, clock, queue};
    SessionStore store{queue, clock};
    // Last, because it is built from the switchers, the store, the settings and the queue above;
    // it is also the first to be destroyed.
    SessionPersistence sessions{mainSwitcher, vertical, store, settings, queue};
};

// Gives a test one ready set of switchers as its own members. The tests that loop over cases build
// a `TwoSwitchers` per case instead, so nothing carries over between them.
class SessionPersistenceTest : public ::testing::Test, protected TwoSwitchers {};

TEST(SessionPersistence, VerticalSessionFormsRestoreAsTheyCan) {
    MixerScene program = sceneWith("P", "camera:program");
    MixerScene preview = sceneWith("V", "camera:preview");
    struct Case {
        const char* name;
        bool studio;
        Json file;
        std::string program, preview;
        TransitionKind kind;
        double duration;
    };
    // A lone scene goes to the preview, and with studio mode off the program shows it too. A
    // program without a preview is not accepted as a session, so both sides stay empty. Where the
    // file names no transition, crossfade and 0.5 are expected.
    const std::vector<Case> cases = {
        {"full record", true,
         Json{{"program", program}, {"preview", preview}, {"transition", "slide"}, {"duration", 2}},
         "camera:program", "camera:preview", TransitionKind::slide, 2},
        {"program and preview only", true, Json{{"program", program}, {"preview", preview}},
         "camera:program", "camera:preview", TransitionKind::crossfade, 0.5},
        {"one scene, studio on", true, Json(preview), "", "camera:preview",
         TransitionKind::crossfade, 0.5},
        {"one scene, studio off", false, Json(preview), "camera:preview", "camera:preview",
         TransitionKind::crossfade, 0.5},
        {"program without preview", true, Json{{"program", program}}, "", "",
         TransitionKind::crossfade, 0.5},
        {"an array", true, Json::array({program}), "", "", TransitionKind::crossfade, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoSwitchers run;
        run.settings.setBool("Quillmarrow.verticalStudioMode", c.studio);
        test::writeFile(run.verticalFile(), c.file.dump());
        run.start();
        // A scene without layers gives an empty string, which is how the table writes "nothing
        // restored".
        auto firstSource = [](const MixerScene& scene) {
            return scene.layers.empty() ? std::string() : scene.layers.front().sourceID;
        };
        EXPECT_EQ(firstSource(run.vertical.programScene()), c.program);
        EXPECT_EQ(firstSource(run.vertical.previewScene()), c.preview);
        EXPECT_EQ(run.vertical.selectedTransition(), c.kind);
        EXPECT_EQ(run.vertical.transitionDuration(), c.duration);
    }
}

TEST(SessionPersistence, AnUndecodableVerticalFileIsKeptAsideBeforeTheAutosave) {
    // The first text is not JSON at all; the second parses but has none of the forms a session can
    // take. Both must be treated as undecodable.
    for (const std::string bytes : {"{not json", "[1, 2]"}) {
        SCOPED_TRACE(bytes);
        TwoSwitchers run;
        test::writeFile(run.verticalFile(), bytes);
        run.start();
        // Long enough for the autosave to write, which the next test sees happen by 0.5. The old
        // bytes must have been moved aside before then or they would be lost.
        run.queue.advance(0.6);
        bool keptAside = false;
        for (const auto& entry :
             std::filesystem::directory_iterator(run.verticalFile().parent_path())) {
            const auto name = entry.path().filename().string();
            // The name goes on after this prefix, so the test searches the folder for it and
            // compares the content byte for byte.
            if (name.starts_with("verticalCanvas.json.unreadable-"))
                keptAside = test::readFile(entry.path()) == bytes;
        }
        EXPECT_TRUE(keptAside);
        // The usual path now holds a newly written record, so the next start can read it.
        EXPECT_TRUE(Json::parse(test::readFile(run.verticalFile())).contains("preview"));
    }
}

TEST_F(SessionPersistenceTest, VerticalFileAndStudioModesAreWrittenOnlyWhenTheyShouldBe) {
    start();
    // Starting writes the main switcher's studio mode but not the vertical one, and the vertical
    // file appears just after the delay.
    EXPECT_FALSE(settings.contains("Quillmarrow.verticalStudioMode"));
    EXPECT_EQ(settings.boolValue("Quillmarrow.studioMode"), true);  // written at start
    EXPECT_FALSE(std::filesystem::exists(verticalFile()));
    queue.advance(0.5);
    ASSERT_TRUE(std::filesystem::exists(verticalFile()));
    const auto written = Json::parse(test::readFile(verticalFile()));
    for (auto key : {"program", "preview", "transition", "duration"})
        EXPECT_TRUE(written.contains(key)) << key;

    // With the file gone, a new write would show as the file coming back. Changing the aspect lock
    // must not cause one, even after 1 second, twice the delay that produced the first write.
    std::filesystem::remove(verticalFile());
    vertical.setLockAspectRatio(!vertical.lockAspectRatio());
    queue.advance(1);
    EXPECT_FALSE(std::filesystem::exists(verticalFile()));

    // Studio mode changes reach the settings at once: the queue is not moved between the call and
    // the check.
    vertical.setStudioMode(true);
    EXPECT_EQ(settings.boolValue("Quillmarrow.verticalStudioMode"), true);
    mainSwitcher.setStudioMode(false);
    EXPECT_EQ(settings.boolValue("Quillmarrow.studioMode"), false);
}

}  // namespace
}  // namespace qm
