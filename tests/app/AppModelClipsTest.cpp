#include <gtest/gtest.h>

#include "../outputs/MovieProbe.h"
#include "AppModelFixture.h"
#include "IndexedClip.h"
#include "WaitUntil.h"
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
        ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 450}));
        f.build();
    }
    AppModel& model() { return *f.model; }
    template <class Predicate>
    bool runUntil(Predicate done) {
        return test::waitUntil([&] {
            f.queue.runDue();
            return done();
        });
    }
    std::shared_ptr<LoopingVideoSource> addedClip() {
        const auto id = model().addClipSource(movie);
        auto clip = std::dynamic_pointer_cast<LoopingVideoSource>(model().sourceWithID(id));
        EXPECT_TRUE(clip);
        EXPECT_TRUE(runUntil([&] { return clip->player().hasItem(); }));
        return clip;
    }
    const SavedSource* record(const std::string& id) {
        for (const auto& saved : model().sourcesStore().saved())
            if (saved.id == id) return &saved;
        return nullptr;
    }
    const std::string& lastLog() { return model().log().back(); }

    test::TempDir folder;
    fs::path movie = folder / "take.mp4";
    AppModelFixture f;
};

TEST_F(Clips, AnEmptyRangeIsRefused) {
    LoopingVideoSource unopened("clip:x", "X", movie, f.clock, f.queue);
    unopened.setTrim(10, std::nullopt);
    model().exportTrimmedClip(unopened);
    EXPECT_EQ(lastLog(), "Trim export: the range is empty.");
}

TEST_F(Clips, DuplicatesAreIndependentCutsOfTheSameFile) {
    const auto clip = addedClip();
    model().renameSource(clip->id(), "Interview");
    clip->setTrim(5, 12);
    const auto first = model().duplicateClip(clip->id());
    const auto second = model().duplicateClip(clip->id());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const auto& id : {*first, *second}) {
        SCOPED_TRACE(id);
        const auto duplicate =
            std::dynamic_pointer_cast<LoopingVideoSource>(model().sourceWithID(id));
        ASSERT_TRUE(duplicate);
        EXPECT_EQ(duplicate->displayName(), "Interview copy");
        EXPECT_EQ(duplicate->fileURL(), clip->fileURL());
        EXPECT_EQ(duplicate->trimStart(), 5);
        EXPECT_EQ(duplicate->trimEnd(), 12);
    }
    EXPECT_EQ(lastLog(), "Duplicated as “Interview copy” — an independent cut of the same file.");
    ASSERT_TRUE(runUntil([&] { return record(*second) && record(*second)->trimEnd; }));
    EXPECT_EQ(record(*second)->trimStart, 5);
    EXPECT_EQ(record(*second)->trimEnd, 12);
    EXPECT_EQ(record(*second)->filePath, clip->fileURL().string());

    EXPECT_FALSE(model().duplicateClip("clip:/nowhere.mov"));
    EXPECT_FALSE(model().duplicateClip("presenter:ink"));
}

TEST_F(Clips, TheSelectedClipIsTheOneBehindTheEditedCanvasSelection) {
    const auto clip = addedClip();
    EXPECT_FALSE(model().selectedClipSource());
    model().switcher().addLayer(LayerState("still:black"));
    EXPECT_FALSE(model().selectedClipSource());
    model().switcher().addLayer(LayerState(clip->id()));
    EXPECT_EQ(model().selectedClipSource(), clip);

    model().setEditCanvas(EditCanvas::vertical);
    EXPECT_FALSE(model().selectedClipSource());
    model().verticalSwitcher().addLayer(LayerState(clip->id()));
    EXPECT_EQ(model().selectedClipSource(), clip);
}

}  // namespace
}  // namespace qm
