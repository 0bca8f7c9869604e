/*
 * Edits the Preview scene through the switcher engine and checks the scene that results, from
 * stacking and grouping to crops, masks, filters and rejected input. A test usually seeds Preview
 * with addAt, which returns a copy whose id names the layer in later engine calls. Where a test
 * needs a particular starting value, it writes into the stored layer through preview(), so no
 * editing method has touched that value first. Positions and sizes are fractions of the canvas,
 * which explains why the expected numbers in the crop tests mix in the 16:9 shape. No test here
 * advances the manual queue, because the edits take effect within the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "FakeCompositor.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using test::FakeCompositor;

// The clock is declared before the queue, and both before the switcher, because each is built from
// references to the earlier ones and has to outlive it.
class SwitcherEditingTest : public ::testing::Test {
  protected:
    SwitcherEditingTest() {
        switcher.setEngine(compositor);
        // The aspect crop works from the source's pixel size, so the tests that need a known 16:9
        // source name their layer "wide".
        compositor->sizes["wide"] = {1920, 1080};
    }

    // Casts away const to write directly into the engine's own scene. Such a write goes around the
    // editing methods, so follow it with an engine call when the test depends on how the engine
    // reacts. An index past the end throws from at().
    LayerState& preview(std::size_t i) {
        return const_cast<LayerState&>(switcher.previewScene().layers.at(i));
    }
    // Appends to a copy of the Preview scene and sets the whole scene back, so array position
    // follows the order of the calls while stacking follows zOrder. The returned layer is a
    // separate copy: its id stays useful, but it doesn't see later edits.
    LayerState addAt(std::string source, std::int64_t zOrder) {
        LayerState layer(std::move(source));
        layer.zOrder = zOrder;
        MixerScene scene = switcher.previewScene();
        scene.layers.push_back(layer);
        switcher.setScene(scene, true);
        return layer;
    }

    ManualHostClock clock;
    ManualMainQueue queue{clock};
    std::shared_ptr<FakeCompositor> compositor = std::make_shared<FakeCompositor>();
    SwitcherEngine switcher{SwitcherEngine::Role::main, clock, queue};
};

TEST_F(SwitcherEditingTest, NewLayersGoOnTopAndAreSelected) {
    switcher.addSourceLayer("cam", true);
    EXPECT_EQ(switcher.previewScene().layers[0].zOrder, 0);
    EXPECT_EQ(switcher.previewScene().layers[0].size, (Size{0.5, 0.5}));
    // A gap in the stacking order shows that the next layer goes one above the highest zOrder, 7 +
    // 1 = 8, and isn't numbered by the layer count, which would give 2.
    addAt("top", 7);
    LayerState grouped("logo");
    // The group id names no group in this scene. Adding the layer has to drop it, and has to issue
    // a new layer id so that the same layer can be added twice.
    grouped.groupID = Uuid::generate();
    switcher.addLayer(grouped);
    const auto& added = switcher.previewScene().layers.back();
    EXPECT_EQ(added.zOrder, 8);
    EXPECT_FALSE(added.groupID);
    EXPECT_NE(added.id, grouped.id);
    EXPECT_EQ(switcher.selectedLayerID(), added.id);
    // The store holds the snapshot that rendering reads, so an edit has to be published there as
    // well as made in the scene.
    EXPECT_EQ(switcher.store()->preview(), switcher.previewScene());
}

TEST_F(SwitcherEditingTest, CopyAndPasteInsertOffsetCopies) {
    LayerState layer = addAt("cam", 0);
    preview(0).center = {0.9, 0.5};
    switcher.copyLayer(layer.id);
    ASSERT_TRUE(switcher.copiedLayer());
    // Pasting twice from the same copied layer gives the same centre both times, (0.9 + 0.02, 0.5
    // + 0.04), because the offset is taken from the copied layer and not from the previous paste.
    // The stacking order still rises, from 0 to 1 and then 2.
    switcher.insertLayerCopy(*switcher.copiedLayer());
    switcher.insertLayerCopy(*switcher.copiedLayer());
    const auto& layers = switcher.previewScene().layers;
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[1].center, (Point{0.92, 0.54}));
    EXPECT_EQ(layers[2].center, (Point{0.92, 0.54}));
    EXPECT_EQ(layers[2].zOrder, 2);
    EXPECT_NE(layers[1].id, layers[2].id);
    EXPECT_EQ(switcher.selectedLayerID(), layers[2].id);

    // Copying an id that isn't in Preview empties the clipboard, so a later paste can't bring back
    // the earlier layer.
    switcher.copyLayer(Uuid::generate());
    EXPECT_FALSE(switcher.copiedLayer());
}

TEST_F(SwitcherEditingTest, GroupingRestacksMembersTogether) {
    // Array order is a, loose, b, and from top to bottom the stacking is the same, with "loose"
    // between the two future members.
    const auto a = addAt("a", 5), loose = addAt("loose", 4), b = addAt("b", 3);
    const auto group = switcher.groupLayers({a.id, b.id});
    ASSERT_TRUE(group);
    const auto& layers = switcher.previewScene().layers;
    // The lower member b moves up to sit directly under a, and the scene is renumbered from 0: a =
    // 2, b = 1, loose = 0. The array positions don't change, which is why the indices here are out
    // of stacking order.
    EXPECT_EQ(layers[0].zOrder, 2);
    EXPECT_EQ(layers[2].zOrder, 1);
    EXPECT_EQ(layers[1].zOrder, 0);
    EXPECT_EQ(switcher.previewScene().groups.at(0).name, "Group 1");

    // One layer doesn't make a group, so the call returns nothing.
    EXPECT_FALSE(switcher.groupLayers({loose.id}));
    // The list runs from top to bottom, so its first id gets the highest zOrder. The reference
    // taken earlier shows the new values because the engine edits its scene in place.
    switcher.setLayerOrder({a.id, loose.id, b.id});
    EXPECT_EQ(layers[0].zOrder, 2);
    EXPECT_EQ(layers[1].zOrder, 1);
    EXPECT_EQ(layers[2].zOrder, 0);

    // Names are trimmed at both ends, and one that is blank after trimming is ignored, so a group
    // can't lose its label this way.
    switcher.renameGroup(*group, "   ");
    EXPECT_EQ(switcher.previewScene().groups[0].name, "Group 1");
    switcher.renameGroup(*group, " \n Guests \t");
    EXPECT_EQ(switcher.previewScene().groups[0].name, "Guests");

    // Hiding the group and then dissolving it must not leave its former members hidden, since no
    // group would remain to show them again.
    switcher.setGroupVisible(*group, false);
    EXPECT_FALSE(switcher.isGroupVisible(*group));
    switcher.ungroup(*group);
    EXPECT_TRUE(switcher.previewScene().groups.empty());
    EXPECT_FALSE(layers[0].hidden);

    const auto second = switcher.groupLayers({a.id, b.id});
    // Taking out the last member removes the group itself. Questions about the old id then get a
    // plain false instead of failing.
    switcher.removeLayerFromGroup(a.id);
    switcher.removeLayerFromGroup(b.id);
    EXPECT_TRUE(switcher.previewScene().groups.empty());
    EXPECT_FALSE(switcher.isGroupLocked(*second));
}

TEST_F(SwitcherEditingTest, ScaleGroupKeepsAMinimumSize) {
    const auto a = addAt("a", 0), b = addAt("b", 1);
    const auto group = *switcher.groupLayers({a.id, b.id});
    // Scaling is computed from these starting layers and not from the current ones, so a continued
    // drag can pass the same map again without compounding its factors.
    std::map<Uuid, LayerState> start{{a.id, a}, {b.id, b}};
    // A factor of 0 pulls both centres onto the anchor (0.25, 0.75), while the sizes stop at 0.02
    // so that the layers remain visible and can be grabbed.
    switcher.scaleGroup(group, start, {0.25, 0.75}, 0, 0);
    for (const auto& layer : switcher.previewScene().layers) {
        EXPECT_EQ(layer.size, (Size{0.02, 0.02}));
        EXPECT_EQ(layer.center, (Point{0.25, 0.75}));
        EXPECT_TRUE(layer.fill);
    }
}

TEST_F(SwitcherEditingTest, AspectCropPresets) {
    // Holds the requested aspect and starting width, then the crop and layer size expected from
    // them.
    struct Case {
        double aspect;
        double width;
        Rect crop;
        Size size;
    };
    // A square cut from 16:9 keeps 9/16 = 0.5625 of the width, starting at (1 - 0.5625) / 2 =
    // 0.21875. At width 0.3 the layer becomes 0.3 * 16/9 = 0.5333 high. At width 0.6 it would be
    // 1.067 high, so the height is capped at 0.95 and the width shrinks to 0.95 * 9/16 = 0.534375.
    // The 21:9 case keeps the full width and 16/21 of the height.
    const Case cases[] = {
        {1, 0.3, {{0.21875, 0}, {0.5625, 1}}, {0.3, 0.53333333}},
        {1, 0.6, {{0.21875, 0}, {0.5625, 1}}, {0.534375, 0.95}},
        {21.0 / 9,
         0.5,
         {{0, (1 - (16.0 / 9) / (21.0 / 9)) / 2}, {1, (16.0 / 9) / (21.0 / 9)}},
         {0.5, 0.38095238}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect);
        // Starts from an empty scene in each round, so index 0 is the layer just added.
        switcher.setScene(MixerScene{}, true);
        LayerState layer = addAt("wide", 0);
        // The starting height of 0.5 doesn't reach the result: the preset derives the height from
        // the width and the aspect.
        preview(0).size = {c.width, 0.5};
        switcher.setSelectedLayerID(layer.id);
        // Applying a preset has to end crop editing by itself, which is checked below.
        switcher.setCropEditing(true);
        switcher.applyAspectCrop(c.aspect, 0.1f);
        const auto& cropped = switcher.previewScene().layers[0];
        EXPECT_FALSE(switcher.cropEditing());
        EXPECT_NEAR(cropped.cropRect.minX(), c.crop.minX(), 1e-6);
        EXPECT_NEAR(cropped.cropRect.minY(), c.crop.minY(), 1e-6);
        EXPECT_NEAR(cropped.cropRect.width(), c.crop.width(), 1e-6);
        EXPECT_NEAR(cropped.cropRect.height(), c.crop.height(), 1e-6);
        EXPECT_NEAR(cropped.size.width, c.size.width, 1e-5);
        EXPECT_NEAR(cropped.size.height, c.size.height, 1e-5);
        EXPECT_TRUE(cropped.fill);
        EXPECT_EQ(cropped.corners, CornerRadii::uniform(0.1f));
    }
}

TEST_F(SwitcherEditingTest, LeavingCropEditingBakesTheCropThroughFlipsAndRotation) {
    struct Case {
        const char* name;
        bool flipH;
        float rotation;
        Point center;
    };
    // Keeping the right half of a full-canvas 16:9 source.
    const Case cases[] = {
        {"plain", false, 0, {0.75, 0.5}},
        {"flipped", true, 0, {0.25, 0.5}},
        {"quarter turn",
         false,
         static_cast<float>(std::numbers::pi / 2),
         {0.5, 0.5 - 0.25 * 16 / 9.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        switcher.setScene(MixerScene{}, true);
        LayerState layer = addAt("wide", 0);
        preview(0).flipHorizontal = c.flipH;
        preview(0).rotation = c.rotation;
        switcher.setSelectedLayerID(layer.id);
        switcher.setCropEditing(true);
        // The crop is written while editing is on, because the step that moves and shrinks the
        // layer to match it runs when editing is switched off.
        preview(0).cropRect = {{0.5, 0}, {0.5, 1}};
        switcher.setCropEditing(false);
        const auto& baked = switcher.previewScene().layers[0];
        EXPECT_NEAR(baked.center.x, c.center.x, 1e-6);
        EXPECT_NEAR(baked.center.y, c.center.y, 1e-6);
        // The size is measured before rotation, so it is the same in all three cases.
        EXPECT_NEAR(baked.size.width, 0.5, 1e-6);
        EXPECT_NEAR(baked.size.height, 1, 1e-6);
        EXPECT_TRUE(baked.fill);
    }
}

TEST_F(SwitcherEditingTest, MaskDraftCommitsOnlyWithThreePoints) {
    LayerState layer = addAt("cam", 0);
    preview(0).maskMode = MaskMode::include;
    switcher.setSelectedLayerID(layer.id);
    // Two points enclose no area. The commit adds no polygon, yet it still clears the draft.
    switcher.setMaskDraft({{0, 0}, {1, 0}});
    switcher.commitMaskDraft();
    EXPECT_TRUE(switcher.previewScene().layers[0].maskPolygons.empty());
    EXPECT_TRUE(switcher.maskDraft().empty());
    switcher.setMaskDraft({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    // Undo removes the last point, (1, 1), leaving exactly the three that a polygon needs.
    switcher.undoMaskPoint();
    switcher.commitMaskDraft();
    ASSERT_EQ(switcher.previewScene().layers[0].maskPolygons.size(), 1u);
    EXPECT_EQ(switcher.previewScene().layers[0].maskPolygons[0].size(), 3u);
    EXPECT_EQ(switcher.previewScene().layers[0].maskMode, MaskMode::include);
    switcher.clearMask();
    EXPECT_TRUE(switcher.previewScene().layers[0].maskPolygons.empty());
}

TEST_F(SwitcherEditingTest, VideoFilterStack) {
    LayerState layer = addAt("cam", 0);
    switcher.addVideoFilter(VideoFilterKind::bw, layer.id);
    auto filters = switcher.layerVideoFilters(layer.id);
    ASSERT_EQ(filters.size(), 1u);
    switcher.setVideoFilterEnabled(false, filters[0].id, layer.id);
    switcher.setVideoFilterParam("intensity", filters[0].id, layer.id, 0.25);
    // The local list is a copy, so it has to be fetched again to show the two changes made through
    // the engine.
    filters = switcher.layerVideoFilters(layer.id);
    EXPECT_FALSE(filters[0].enabled);
    EXPECT_EQ(filters[0].params.at("intensity"), 0.25);
    switcher.removeVideoFilter(filters[0].id, layer.id);
    EXPECT_TRUE(switcher.layerVideoFilters(layer.id).empty());
    EXPECT_TRUE(switcher.layerVideoFilters(Uuid::generate()).empty());
}

TEST_F(SwitcherEditingTest, NonFiniteValuesLeaveEveryEditUndone) {
    const LayerState a = addAt("wide", 0), b = addAt("wide", 1);
    const auto group = *switcher.groupLayers({a.id, b.id});
    switcher.addVideoFilter(VideoFilterKind::bw, a.id);
    const auto filter = switcher.layerVideoFilters(a.id).at(0).id;
    // The aspect crop acts on the selected layer. Without a selection its call would change
    // nothing whatever the value, and the test would prove nothing about it.
    switcher.setSelectedLayerID(a.id);
    const std::map<Uuid, LayerState> start{{a.id, preview(0)}, {b.id, preview(1)}};
    const std::map<Uuid, Point> centers{{a.id, a.center}, {b.id, b.center}};

    using Edit = std::function<void(double)>;
    // Each entry feeds one value into an otherwise valid edit, so that value is the sole reason
    // for the edit to be refused.
    const std::pair<const char*, Edit> edits[] = {
        {"updateLayer center",
         [&](double v) {
             LayerState changed = preview(0);
             changed.center.x = v;
             switcher.updateLayer(changed);
         }},
        {"updateLayer opacity",
         [&](double v) {
             LayerState changed = preview(0);
             changed.opacity = static_cast<float>(v);
             switcher.updateLayer(changed);
         }},
        {"setVideoFilterParam",
         [&](double v) { switcher.setVideoFilterParam("intensity", filter, a.id, v); }},
        {"scaleGroup factor",
         [&](double v) {
             switcher.scaleGroup(group, start, {0.5, 0.5}, v, 1);
         }},
        {"scaleGroup anchor",
         [&](double v) {
             switcher.scaleGroup(group, start, {v, 0.5}, 2, 2);
         }},
        {"moveGroup", [&](double v) { switcher.moveGroup(group, centers, 0.1, v); }},
        {"applyAspectCrop", [&](double v) { switcher.applyAspectCrop(v, 0); }},
        {"setTransitionDuration", [&](double v) { switcher.setTransitionDuration(v); }},
    };
    // NaN needs its own case because every ordered comparison with it is false, so a range check
    // that stops the infinities can let it through.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (const auto& [name, apply] : edits) {
        for (const double value : bad) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(value));
            const MixerScene before = switcher.previewScene();
            // The duration is compared separately because it belongs to the engine and not to the
            // scene.
            const double duration = switcher.transitionDuration();
            apply(value);
            EXPECT_EQ(switcher.previewScene(), before);
            EXPECT_EQ(switcher.transitionDuration(), duration);
            EXPECT_TRUE(isFinite(switcher.store()->preview()));
        }
    }
}

}  // namespace
}  // namespace qm
