#include <gtest/gtest.h>

#include <limits>

#include "base/JsonCoding.h"
#include "scene/FiniteValues.h"
#include "scene/MixerScene.h"

namespace qm {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NonFiniteValues, EditsKeepTheOldValue) {
    LayerState layer("s");
    EXPECT_FALSE(assignIfFinite(layer.center, Point{kNaN, 0.5}, "center"));
    EXPECT_EQ(layer.center, (Point{0.5, 0.5}));
    EXPECT_FALSE(assignIfFinite(layer.opacity, float(kInf), "opacity"));
    EXPECT_EQ(layer.opacity, 1);
    EXPECT_FALSE(assignIfFinite(layer.borderColor, RGBAColor{1, float(kNaN), 1, 1}, "border"));
    EXPECT_EQ(layer.borderColor, (RGBAColor{1, 1, 1, 1}));
    EXPECT_TRUE(assignIfFinite(layer.size, Size{0.3, 0.2}, "size"));
    EXPECT_EQ(layer.size, (Size{0.3, 0.2}));
    EXPECT_TRUE(isFinite(layer));
}

// A stray infinity or NaN must neither make the file unwritable nor make what is written
// unreadable (a null in a required colour component would fail the whole scene).
TEST(NonFiniteValues, EncodingWritesDefaultsAndTheResultReadsBack) {
    LayerState layer("s");
    layer.center = {kNaN, 0.25};
    layer.rotation = float(kInf);
    layer.keyColor.g = float(kNaN);
    layer.corners.topLeft = float(-kInf);
    layer.cornerPin = CornerPin{{0, 0}, {kInf, 0}, {0, 1}, {1, 1}};
    layer.maskPolygons = {{{0, 0}, {kNaN, 1}, {1, 1}}};
    layer.animation.speed = kNaN;
    layer.animation.enterAt = kInf;
    VideoFilterConfig filter = VideoFilterConfig::make(VideoFilterKind::exposure);
    filter.params["ev"] = kNaN;
    layer.videoFilters = {filter};

    MixerScene scene;
    scene.layers = {layer};
    scene.verticalLayers = std::vector{layer};
    scene.audio.channels["mic"] = ChannelSetting{float(kInf), true};
    scene.transition = SceneTransition{"slide", std::nullopt, kNaN};
    EXPECT_FALSE(isFinite(scene));

    const std::string text = Json(scene).dump();
    // The only nulls are the ungrouped layers' group ids.
    std::string withoutGroups = text;
    for (auto at = withoutGroups.find(R"("groupID":null)"); at != std::string::npos;
         at = withoutGroups.find(R"("groupID":null)"))
        withoutGroups.erase(at, 14);
    EXPECT_EQ(withoutGroups.find("null"), std::string::npos) << text;
    const MixerScene read = Json::parse(text).get<MixerScene>();
    EXPECT_TRUE(isFinite(read));
    const LayerState& back = read.layers.at(0);
    const LayerState defaults("s");
    EXPECT_EQ(back.center, defaults.center);
    EXPECT_EQ(back.rotation, defaults.rotation);
    EXPECT_EQ(back.keyColor, defaults.keyColor);
    EXPECT_EQ(back.corners, defaults.corners);
    EXPECT_FALSE(back.cornerPin);
    EXPECT_EQ(back.maskPolygons, (std::vector<MaskPolygon>{{{0, 0}, {1, 1}}}));
    EXPECT_EQ(back.animation.speed, 1);
    EXPECT_FALSE(back.animation.enterAt);
    EXPECT_EQ(back.videoFilters.at(0).resolvedParams().at("ev"), 0);
    EXPECT_EQ(read.audio.channels.at("mic"), (ChannelSetting{1, true}));
    EXPECT_EQ(read.transition->duration, 0.5);
    // Finite fields are kept as they were.
    EXPECT_EQ(back.id, layer.id);
}

}  // namespace
}  // namespace qm
