/*
 * Checks how the layout controller picks a switcher and what it puts on program. Each test builds
 * a fixture, triggers one action on the controller, advances the manual queue where the action
 * finishes later, and then reads the switcher's program scene and loaded layout id. Studio mode is
 * turned off wherever a test expects the result on program.
 */
#include <gtest/gtest.h>

#include "LayoutControllerFixture.h"
#include "scene/MixerScene.h"
#include "scene/TransitionKind.h"

namespace qm {
namespace {

using test::LayoutControllerFixture;

MixerScene sceneOf(const std::string& name, const std::string& source) {
    MixerScene scene;
    scene.name = name;
    scene.layers.push_back(LayerState(source));
    return scene;
}

// Gives an empty string unless program holds exactly one layer, so a scene with extra layers can't
// pass for the expected source.
std::string programSource(const SwitcherEngine& switcher) {
    const auto& layers = switcher.programScene().layers;
    return layers.size() == 1 ? layers.front().sourceID : "";
}

TEST(LayoutController, TheEditingViewsActOnTheSwitcherOfTheEditCanvas) {
    LayoutControllerFixture f;
    auto& layouts = f.build();
    EXPECT_EQ(&layouts.editingSwitcher(), &f.main);
    f.studioSettings.setEditCanvas(EditCanvas::vertical);
    EXPECT_EQ(&layouts.editingSwitcher(), &f.vertical);
    f.studioSettings.setEditCanvas(EditCanvas::horizontal);
    EXPECT_EQ(&layouts.editingSwitcher(), &f.main);
}

TEST(LayoutController, ALayoutReachesOnlyTheCanvasesThatFollowSceneClicks) {
    struct Case {
        bool syncHorizontal, syncVertical;
        bool mainLoads, verticalLoads;
    };
    // The case with both canvases off is not covered here.
    for (const Case& c : {Case{true, true, true, true}, Case{false, true, false, true},
                          Case{true, false, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.syncHorizontal << c.syncVertical);
        // A new fixture for each case, so a layout loaded in one case can't satisfy the next.
        LayoutControllerFixture f;
        f.main.setStudioMode(false);
        f.vertical.setStudioMode(false);
        f.studioSettings.setLayoutSyncHorizontal(c.syncHorizontal);
        f.studioSettings.setLayoutSyncVertical(c.syncVertical);
        auto& layouts = f.build();
        MixerScene both = sceneOf("Both", "camera:wide");
        // One layout carries a different source for each canvas, which shows that the vertical
        // switcher takes the vertical layers and not the horizontal ones.
        both.verticalLayers = std::vector<LayerState>{LayerState("camera:tall")};
        f.layoutStore.add(both, both.name);
        const Uuid id = f.layoutStore.layouts().back().id;
        layouts.applyLayoutWithTransition(id, std::nullopt);
        // Runs the queued work and lets the transition end before program is read.
        f.queue.advance(2);
        // Comparing two booleans also checks the negative: with syncHorizontal false, main must
        // not have loaded the layout.
        EXPECT_EQ(f.main.loadedLayoutID() == id, c.mainLoads);
        EXPECT_EQ(f.vertical.loadedLayoutID() == id, c.verticalLoads);
        EXPECT_EQ(programSource(f.main) == "camera:wide", c.mainLoads);
        EXPECT_EQ(programSource(f.vertical) == "camera:tall", c.verticalLoads);
    }
}

TEST(LayoutController, BRBShowsTheChosenStillElseTheFirstAndNothingWithoutAStill) {
    LayoutControllerFixture f;
    f.main.setStudioMode(false);
    auto& layouts = f.build();
    // `stills` is still empty, so the controller gets no source and BRB stays off.
    layouts.punchBRB(f.main);
    EXPECT_FALSE(f.main.brbActive());

    f.stills = {"still:first", "still:second"};
    layouts.punchBRB(f.main);
    f.queue.advance(2);
    EXPECT_TRUE(f.main.brbActive());
    EXPECT_EQ(programSource(f.main), "still:first");
    EXPECT_EQ(f.main.programScene().name, "name of still:first");
    // The same punch works as a toggle: the second one takes BRB off again.
    layouts.punchBRB(f.main);
    f.queue.advance(2);
    EXPECT_FALSE(f.main.brbActive());

    // The chosen still wins over the front of the list, which is still "still:first".
    layouts.setMuteSourceID("still:second");
    layouts.punchBRB(f.main);
    f.queue.advance(2);
    EXPECT_EQ(programSource(f.main), "still:second");
}

TEST(LayoutController, BlackCutsTheBlackStillToProgramAndLeavesTheLoadedLayout) {
    LayoutControllerFixture f;
    f.main.setStudioMode(false);
    auto& layouts = f.build();
    // With the subscriptions in place, changes on the switcher can reach the layout store, which
    // gives the last check of this test its meaning.
    layouts.installLayoutSubscriptions();
    f.layoutStore.add(sceneOf("Cam", "camera:a"), "Cam");
    const Uuid id = f.layoutStore.layouts().back().id;
    layouts.applyLayout(*f.layoutStore.layout(id));
    f.queue.advance(2);
    ASSERT_EQ(f.main.loadedLayoutID(), id);

    // Without a black still the punch does nothing.
    layouts.punchBlack(f.main);
    EXPECT_EQ(programSource(f.main), "camera:a");
    EXPECT_EQ(f.main.loadedLayoutID(), id);

    f.blackStillID = "still:black";
    layouts.punchBlack(f.main);
    // Read without advancing the queue: black is a cut and must be on program at once.
    EXPECT_EQ(programSource(f.main), "still:black");
    EXPECT_FALSE(f.main.loadedLayoutID());
    // Gives any queued write-back time to run. The stored layout must still hold its camera, since
    // black replaced the program and not the layout.
    f.queue.advance(1);
    EXPECT_EQ(f.layoutStore.layout(id)->layers.at(0).sourceID, "camera:a");
}

}  // namespace
}  // namespace qm
