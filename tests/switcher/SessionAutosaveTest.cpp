/*
 * Checks that changes to the switcher end up in the session file, and that a saved session comes
 * back. Autosave waits on the manual queue, so advancing the queue is what lets a delayed write
 * happen, while `saveNow` writes at once. Each test has its own data directory.
 */
#include <gtest/gtest.h>

#include "FakeCompositor.h"
#include "TempDir.h"
#include "base/AppPaths.h"
#include "switcher/SessionAutosave.h"

namespace qm {
namespace {

using test::readFile;
using test::ScopedDataDir;
using test::writeFile;

// The order of the members matters: the data directory must exist before the store is used, and
// `autosave` refers to the switcher, store and queue, so it is built last and destroyed first.
class SessionAutosaveTest : public ::testing::Test {
  protected:
    Json file() { return Json::parse(readFile(applicationSupportFile("session.json"))); }

    ScopedDataDir data;
    ManualHostClock clock{0};
    ManualMainQueue queue{clock};
    SwitcherEngine switcher{SwitcherEngine::Role::main, clock, queue};
    SessionStore store;
    SessionAutosave autosave{switcher, store, queue};
};

TEST_F(SessionAutosaveTest, QuickChangesGiveOneWriteHalfASecondAfterTheLast) {
    autosave.start();
    queue.advance(0.5);
    ASSERT_TRUE(std::filesystem::exists(store.fileURL()));  // the write after start-up
    // With the first file removed, its return proves that a new write took place.
    std::filesystem::remove(store.fileURL());

    const double durations[] = {1, 1.5, 2, 2.5, 3};
    for (double d : durations) {
        switcher.setTransitionDuration(d);
        // Each wait is shorter than the half second, and each change starts the delay again. Two
        // seconds pass without a write, then 0.1 more completes 0.5 since the last change.
        queue.advance(0.4);
        EXPECT_FALSE(std::filesystem::exists(store.fileURL()));
    }
    queue.advance(0.1);
    ASSERT_TRUE(std::filesystem::exists(store.fileURL()));
    EXPECT_EQ(file()["duration"], 3);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(SessionAutosaveTest, QuitJustAfterAChangeStillSavesIt) {
    autosave.start();
    switcher.setSelectedTransition(TransitionKind::matchMove);
    queue.advance(0.1);
    autosave.saveNow();
    EXPECT_EQ(file()["transition"], "matchMove");
    // The immediate save also leaves no delayed write behind in the queue.
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(SessionAutosaveTest, RestoresTheSavedStateIntoTheSwitcher) {
    MixerScene program, preview;
    program.name = "On air";
    program.layers = {LayerState("cam")};
    preview.name = "Next";
    const SessionState saved{program, preview, "shrinkToCorner", -1, false};
    store.save(saved);

    auto mixer = std::make_shared<test::FakeAudioMixer>();
    // The mixer is set before `restore`, which must tell it the sources of the restored program.
    switcher.setAudioMixer(mixer);
    ASSERT_TRUE(autosave.restore());
    EXPECT_EQ(switcher.programScene(), program);
    EXPECT_EQ(switcher.previewScene(), preview);
    EXPECT_EQ(switcher.selectedTransition(), TransitionKind::shrinkToCorner);
    // The duration comes back exactly as saved, even when it is negative.
    EXPECT_EQ(switcher.transitionDuration(), -1);
    EXPECT_FALSE(switcher.lockAspectRatio());
    EXPECT_EQ(switcher.store()->program(), program);
    EXPECT_EQ(mixer->onAir, (std::set<std::string>{"cam"}));
    EXPECT_EQ(SessionAutosave::capture(switcher), saved);
}

TEST_F(SessionAutosaveTest, UnknownTransitionNameSelectsCrossfade) {
    SessionState saved;
    saved.transition = "wipe";
    saved.duration = 2;
    store.save(saved);
    // Slide is selected first, so crossfade afterwards shows that the unknown name was replaced
    // and not just ignored. The rest of the session is still restored.
    switcher.setSelectedTransition(TransitionKind::slide);
    ASSERT_TRUE(autosave.restore());
    EXPECT_EQ(switcher.selectedTransition(), TransitionKind::crossfade);
    EXPECT_EQ(switcher.transitionDuration(), 2);
}

TEST_F(SessionAutosaveTest, UnreadableFileRestoresNothingAndIsKeptAside) {
    Json valid = SessionState{};
    Json missingLock = valid;
    missingLock.erase("lockAspect");
    Json badScene = valid;
    badScene["program"]["layers"] = Json::array({Json{{"sourceID", "a"}, {"keyMode", 7}}});
    // A missing key, a wrong value deep inside a scene and text cut off midway must all fail as a
    // whole.
    const std::string cases[] = {missingLock.dump(), badScene.dump(), "{\"program\":"};
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        ScopedDataDir caseData;
        writeFile(applicationSupportFile("session.json"), text);
        SessionStore caseStore;
        SwitcherEngine fresh(SwitcherEngine::Role::main, clock, queue);
        SessionAutosave caseAutosave(fresh, caseStore, queue);
        EXPECT_FALSE(caseAutosave.restore());
        // A failed restore leaves the new switcher at its defaults, with no half-applied scene.
        EXPECT_EQ(fresh.programScene().name, "Program");
        EXPECT_EQ(fresh.previewScene().name, "Preview");
        EXPECT_TRUE(fresh.lockAspectRatio());
        caseAutosave.saveNow();
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(applicationSupportDirectory()))
            aside += entry.path().filename().string().starts_with("session.json.unreadable-");
        // The save after the failed restore leaves exactly one copy of the old file. Each case has
        // its own directory, so the count starts from zero.
        EXPECT_EQ(aside, 1);
    }
}

}  // namespace
}  // namespace qm
