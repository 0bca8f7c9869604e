/*
 * Exercises trimming, exporting, duplicating and selecting looping clips through the model's
 * library, using a real movie written to a temporary folder. Actions go in through the library or
 * directly on a clip, and results come back through the message log, the saved-source records and
 * the files in the clips folder. Exports and saved records complete later, so a test drains the
 * main queue until the outcome shows before it checks anything. Clips built by hand and never
 * opened cover the cases where the length is still unknown.
 */
#include <gtest/gtest.h>

#include "../outputs/MovieProbe.h"
#include "AppModelFixture.h"
#include "IndexedClip.h"
#include "WaitUntil.h"
#include "app/MediaFolders.h"
#include "scene/SourcesStore.h"
#include "sources/LoopingVideoSource.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::AppModelFixture;

class Clips : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test meets a missing movie.
        // The 180 frames last about 6 s.
        ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 180}));
        f.build();
    }
    AppModel& model() { return *f.model; }
    // Drains the main queue before each check, because the outcome is posted there; a plain wait
    // on the predicate would never see it.
    template <class Predicate>
    bool runUntil(Predicate done) {
        return test::waitUntil([&] {
            f.queue.runDue();
            return done();
        });
    }
    // Returns once the player has an item. The length may still be unknown then, so a test that
    // calculates with it waits for a finite duration as well.
    std::shared_ptr<LoopingVideoSource> addedClip() {
        const auto id = model().library().addClipSource(movie);
        auto clip =
            std::dynamic_pointer_cast<LoopingVideoSource>(model().library().sourceWithID(id));
        EXPECT_TRUE(clip);
        EXPECT_TRUE(runUntil([&] { return clip->player().hasItem(); }));
        return clip;
    }
    // Null when nothing is saved under the id. The pointer leads into the store's own list, so
    // look it up again after anything that may change the store.
    const SavedSource* record(const std::string& id) {
        for (const auto& saved : model().sourcesStore().saved())
            if (saved.id == id) return &saved;
        return nullptr;
    }
    // Needs at least one logged line, since back() on an empty log is undefined.
    const std::string& lastLog() { return model().messageLog().lines().back(); }

    // The order matters: movie is built from folder, and f comes last so that the model is
    // destroyed before the folder holding its file.
    test::TempDir folder;
    fs::path movie = folder / "take.mp4";
    AppModelFixture f;
};

TEST_F(Clips, RangesTooShortAreRefused) {
    // Never opened, so the start at 10 has neither an end nor a known length to form a range with.
    // The refusal is logged before the call returns, hence no wait.
    LoopingVideoSource unopened("clip:x", "X", movie, f.clock, f.queue);
    unopened.setTrim(10, std::nullopt);
    model().library().exportTrimmedClip(unopened);
    EXPECT_EQ(lastLog(), "Trim export: the range is empty.");

    const auto clip = addedClip();
    clip->setTrim(clip->player().duration() - 0.05, std::nullopt);
    model().library().exportTrimmedClip(*clip);
    EXPECT_EQ(lastLog(), "Trim export: the range is empty.");
    // Only the imported clip: a refused export reserves no name.
    EXPECT_EQ(std::distance(fs::directory_iterator(clipsFolderURL()), fs::directory_iterator()), 1);

    // A tenth of a second is enough to be accepted, where the start 0.05 s before the end was
    // refused.
    clip->setTrim(1, 1.1);
    model().library().exportTrimmedClip(*clip);
    EXPECT_EQ(lastLog(), "Exporting trimmed clip…");
    // The start line is logged at once and doubles as the "still running" mark: the export is over
    // when another line follows it.
    ASSERT_TRUE(runUntil([&] { return lastLog() != "Exporting trimmed clip…"; }));
    EXPECT_EQ(lastLog().rfind("Trimmed clip saved to the media library: ", 0), 0u) << lastLog();
}

TEST_F(Clips, ATrimPastTheEndIsClampedAndAnExportOfItFails) {
    const auto clip = addedClip();
    ASSERT_TRUE(runUntil([&] { return std::isfinite(clip->player().duration()); }));
    const double length = clip->player().duration();
    EXPECT_NEAR(length, 6.0, 0.1);
    // Both ends lie beyond the 6 s. The end is pulled back to the length, and the start to
    // kMinimumRange before it, so a playable range remains.
    clip->setTrim(10, 12);
    EXPECT_NEAR(clip->trimStart(), length - LoopingVideoSource::kMinimumRange, 1e-9);
    EXPECT_EQ(clip->trimEnd(), length);
    // The record is brought up to date through the queue; it must hold the clamped end, not the 12
    // asked for.
    f.queue.runDue();
    const auto* saved = record(clip->id());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->trimEnd, length);

    // A trim kept from before the file was opened is not clamped; its export finds nothing.
    LoopingVideoSource unopened("clip:late", "Late", movie, f.clock, f.queue);
    unopened.setTrim(10, 12);
    model().library().exportTrimmedClip(unopened);
    ASSERT_TRUE(runUntil([&] { return lastLog() != "Exporting trimmed clip…"; }));
    EXPECT_EQ(lastLog(), "Trim export failed: the range lies past the end of the clip.");
    // Only the imported clip: neither a movie nor its partial file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(clipsFolderURL()), fs::directory_iterator()), 1);
}

TEST_F(Clips, AnUnreadableClipIsReportedAndLeavesNoFile) {
    const auto broken = folder / "broken.mov";
    test::writeFile(broken, "not a movie");
    // Not added to the library, so no imported copy counts and the folder must be empty rather
    // than hold one file.
    LoopingVideoSource clip("clip:broken", "Broken", broken, f.clock, f.queue);
    clip.setTrim(0, 2);
    model().library().exportTrimmedClip(clip);
    ASSERT_TRUE(runUntil([&] { return lastLog() != "Exporting trimmed clip…"; }));
    EXPECT_EQ(lastLog(), "Trim export failed: can't read the clip.");
    EXPECT_TRUE(fs::is_empty(clipsFolderURL()));
}

TEST_F(Clips, AnExportIsAStreamCopyOfTheRangeFromItsKeyFrame) {
    const auto clip = addedClip();
    // The slashes must become dashes, or the name would point out of the clips folder.
    clip->setDisplayName("../Guest/Talk");
    clip->setTrim(2, 4);
    model().library().exportTrimmedClip(*clip);
    ASSERT_TRUE(runUntil([&] { return lastLog() != "Exporting trimmed clip…"; }));
    const std::string prefix = "Trimmed clip saved to the media library: ";
    ASSERT_EQ(lastLog().rfind(prefix, 0), 0u) << lastLog();
    const auto name = lastLog().substr(prefix.size());
    EXPECT_EQ(name.rfind("..-Guest-Talk trim ", 0), 0u);
    const auto exported = clipsFolderURL() / name;
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_TRUE(model().library().sourceWithID("clip:" + exported.string()));

    const auto original = test::probeMovie(movie);
    const auto copy = test::probeMovie(exported);
    ASSERT_TRUE(copy.readable);
    const auto* video = copy.stream("video");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codecName, original.stream("video")->codecName);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 180);
    // A stream copy can only begin at a key frame, so the 2 s range may come out longer by up to
    // the distance to the one before it.
    EXPECT_NEAR(copy.duration, 2.0, 1.0);  // one key-frame interval
    const auto times = test::packetTimes(exported, "v:0");
    ASSERT_FALSE(times.empty());
    // Times are shifted to begin near 0 instead of keeping the 2 s offset of the cut.
    EXPECT_NEAR(times.front(), 0.0, 0.05);
}

TEST_F(Clips, DuplicatesAreIndependentCutsOfTheSameFile) {
    const auto clip = addedClip();
    model().library().renameSource(clip->id(), "Interview");
    clip->setTrim(5, 12);
    const auto first = model().library().duplicateClip(clip->id());
    const auto second = model().library().duplicateClip(clip->id());
    ASSERT_TRUE(first && second);
    // Both copies get the same display name, so only the ids tell them apart.
    EXPECT_NE(*first, *second);
    for (const auto& id : {*first, *second}) {
        SCOPED_TRACE(id);
        const auto duplicate =
            std::dynamic_pointer_cast<LoopingVideoSource>(model().library().sourceWithID(id));
        ASSERT_TRUE(duplicate);
        EXPECT_EQ(duplicate->displayName(), "Interview copy");
        EXPECT_EQ(duplicate->fileURL(), clip->fileURL());
        EXPECT_EQ(duplicate->trimStart(), 5);
        EXPECT_EQ(duplicate->trimEnd(), 12);
    }
    EXPECT_EQ(lastLog(), "Duplicated as “Interview copy” — an independent cut of the same file.");
    // The record may not exist yet, so each poll looks it up anew and tests the pointer before
    // reading the trim.
    ASSERT_TRUE(runUntil([&] { return record(*second) && record(*second)->trimEnd; }));
    EXPECT_EQ(record(*second)->trimStart, 5);
    EXPECT_EQ(record(*second)->trimEnd, 12);
    EXPECT_EQ(record(*second)->filePath, clip->fileURL().string());

    EXPECT_FALSE(model().library().duplicateClip("clip:/nowhere.mov"));
    EXPECT_FALSE(model().library().duplicateClip("presenter:ink"));
}

TEST_F(Clips, TheSelectedClipIsTheOneBehindTheEditedCanvasSelection) {
    const auto clip = addedClip();
    EXPECT_FALSE(model().library().selectedClipSource());
    model().switcher().addLayer(LayerState("still:black"));
    EXPECT_FALSE(model().library().selectedClipSource());
    // A newly added layer becomes the selection, which is why no separate select call is needed
    // here.
    model().switcher().addLayer(LayerState(clip->id()));
    EXPECT_EQ(model().library().selectedClipSource(), clip);

    // Each canvas keeps its own selection: the one on the main switcher no longer counts, and the
    // vertical one is still empty.
    model().settings().setEditCanvas(EditCanvas::vertical);
    EXPECT_FALSE(model().library().selectedClipSource());
    model().verticalSwitcher().addLayer(LayerState(clip->id()));
    EXPECT_EQ(model().library().selectedClipSource(), clip);
}

}  // namespace
}  // namespace qm
