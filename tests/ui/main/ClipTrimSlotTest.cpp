/*
 * Follows the trim slot inside a real main window as the selected layer changes, using a short
 * clip written to disk. Selecting a clip layer fills the slot with a trim bar, and other
 * selections empty it. Trims made in the bar are followed to the clip and on to its saved record.
 * Queued work runs only inside runUntil(), and the fixture's clock moves only when a test advances
 * it.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <cmath>

#include "IndexedClip.h"
#include "MainWindowFixture.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "scene/SourcesStore.h"
#include "sources/LoopingVideoSource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/ClipTrimBar.h"
#include "ui/main/ClipTrimSlot.h"
#include "ui/main/MainView.h"
#include "ui/main/MixerArea.h"

namespace qm {
namespace {

class ClipTrimSlotTest : public testing::Test {
  protected:
    // The clip is written once and shared by the suite, so tests must leave the file as it is.
    static void SetUpTestSuite() {
        folder_ = new test::TempDir;
        ASSERT_TRUE(test::writeIndexedClip(*folder_ / "take.mp4", {.frames = 150}));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        model = &fixture.f.build();
        view = std::make_unique<MainView>(fixture.context());
        view->resize(1280, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        slot = view->mixerArea().findChild<ClipTrimSlot*>();
        ASSERT_TRUE(slot);
    }

    template <class Predicate>
    bool runUntil(Predicate done) {
        return test::waitUntil([&] {
            fixture.f.queue.runDue();
            return done();
        });
    }

    std::shared_ptr<LoopingVideoSource> openedClip(const std::string& id) {
        auto clip =
            std::dynamic_pointer_cast<LoopingVideoSource>(model->library().sourceWithID(id));
        EXPECT_TRUE(clip);
        // The null check comes first, so a missing source or one of another type fails here
        // without being dereferenced. Callers still have to test the result.
        EXPECT_TRUE(clip && runUntil([&] {
                        return clip->player().hasItem() && std::isfinite(clip->player().duration());
                    }));
        return clip;
    }

    std::optional<double> storedTrimStart(const std::string& id) const {
        for (const SavedSource& saved : model->sourcesStore().saved())
            if (saved.id == id) return saved.trimStart;
        return std::nullopt;
    }

    static inline test::TempDir* folder_ = nullptr;
    // Declared before view, so the window is destroyed while the fixture it was built on still
    // exists.
    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<MainView> view;
    ClipTrimSlot* slot = nullptr;
};

TEST_F(ClipTrimSlotTest, ShowsOnlyForASelectedClipWithAFreshBarPerClipAndCommitsTrims) {
    EXPECT_FALSE(slot->isVisible());
    EXPECT_EQ(slot->bar(), nullptr);

    const std::string id = model->library().addClipSource(*folder_ / "take.mp4");
    const auto clip = openedClip(id);
    ASSERT_TRUE(clip);
    model->switcher().addSourceLayer(id, true);
    ASSERT_TRUE(slot->bar());
    EXPECT_TRUE(slot->isVisible());
    // A QPointer turns null when its bar is deleted. With a plain pointer, a new bar placed at the
    // old address would look like the same one.
    const QPointer<ClipTrimBar> first = slot->bar();

    // The bar's in point reaches the clip and, through the model, its saved record.
    clip->player().pause();
    // The clip is paused first so that its position stays at 2.0. The bar learns of the seek by
    // polling, hence the clock moves one poll interval per turn.
    clip->player().seek(2.0);
    ASSERT_TRUE(runUntil([&] {
        fixture.f.clock.advance(ClipTrimBar::kPollInterval);
        return std::abs(first->now() - 2.0) < 0.05;
    }));
    first->setInButton().click();
    EXPECT_NEAR(clip->trimStart(), 2.0, 0.05);
    // The clip has the trim at once, but the record may follow through the queue. A missing value
    // counts as 0 and keeps the wait going.
    ASSERT_TRUE(runUntil([&] { return storedTrimStart(id).value_or(0) > 1.9; }));

    // Another clip gets a bar of its own; the same clip again keeps it.
    const auto copy = model->library().duplicateClip(id);
    ASSERT_TRUE(copy);
    model->switcher().addSourceLayer(*copy, true);
    ASSERT_TRUE(slot->bar());
    EXPECT_NE(slot->bar(), first.data());
    const QPointer<ClipTrimBar> second = slot->bar();
    // The signal is raised with the same clip still selected, and must not cost the user the bar
    // in use.
    model->switcher().previewSceneChanged();
    EXPECT_EQ(slot->bar(), second.data());

    // A layer of another kind, or no selection, hides the slot.
    model->switcher().addSourceLayer(std::string(SourceLibrary::kBlackStillID), true);
    EXPECT_FALSE(slot->isVisible());
    EXPECT_EQ(slot->bar(), nullptr);

    // On the 9:16 canvas the vertical switcher's selection counts.
    model->settings().setEditCanvas(EditCanvas::vertical);
    EXPECT_FALSE(slot->isVisible());
    model->verticalSwitcher().addSourceLayer(id, true);
    ASSERT_TRUE(slot->bar());
    EXPECT_TRUE(slot->isVisible());
    // The black still is still selected on the horizontal canvas, so the slot hides although the
    // vertical canvas has a clip selected.
    model->settings().setEditCanvas(EditCanvas::horizontal);
    EXPECT_FALSE(slot->isVisible());
}

}  // namespace
}  // namespace qm
