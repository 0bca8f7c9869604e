/*
 * Pins the JSON form of MixerScene, then two behaviours of the type itself. Scenes are decoded
 * from literals or a fixture, checked field by field, and encoded again to see which keys are
 * written. The optional members run through these cases: a missing key, a null and an empty list
 * are told apart, and an unset member must leave no key behind. The last two tests build scenes in
 * memory and check the vertical variant and equality without JSON.
 */
#include <gtest/gtest.h>

#include "SceneFixtures.h"
#include "scene/MixerScene.h"

namespace qm {
namespace {

using test::failsToDecode;
using test::readJsonFixture;

TEST(MixerSceneJson, EmptyObjectReadsAsANewScene) {
    const MixerScene scene = Json::object().get<MixerScene>();
    EXPECT_EQ(scene.name, "Scene");
    EXPECT_FALSE(scene.id.isNull());
    // A missing id is made anew on each decode, so a second empty object has to give a different
    // one; a fixed default id would make unrelated scenes look like the same scene.
    EXPECT_NE(scene.id, Json::object().get<MixerScene>().id);
    EXPECT_TRUE(scene.layers.empty() && scene.groups.empty() && scene.audio.channels.empty());
    EXPECT_FALSE(scene.transition || scene.companionLayoutID || scene.verticalLayers ||
                 scene.verticalGroups);

    const Json written = scene;
    // contains() is true for a key that holds null, so this asks for the keys to be missing
    // altogether.
    for (const char* key : {"transition", "companionLayoutID", "verticalLayers", "verticalGroups"})
        EXPECT_FALSE(written.contains(key)) << key;
    // Unlike the optional members, audio is written even when it has no channels, and channels
    // stays an object.
    EXPECT_EQ(written["audio"], Json::parse(R"({"channels": {}})"));
}

TEST(MixerSceneJson, FixtureRoundTripsAndKeepsEveryOptionalKey) {
    const MixerScene scene = readJsonFixture("scene-with-vertical-design.json").get<MixerScene>();
    EXPECT_EQ(scene.name, "Interview");
    ASSERT_EQ(scene.layers.size(), 2u);
    EXPECT_EQ(scene.layers[0].zOrder, 1);
    ASSERT_EQ(scene.groups.size(), 1u);
    EXPECT_EQ(scene.layers[1].groupID, scene.groups[0].id);
    // 0.25 and 1.25 are exact in binary, so plain equality holds after the trip through decimal
    // text.
    EXPECT_EQ(scene.audio.channels.at("music"), (ChannelSetting{0.25f, true}));
    ASSERT_TRUE(scene.transition);
    EXPECT_EQ(scene.transition->kind, "slide");
    EXPECT_EQ(scene.transition->duration, 1.25);
    EXPECT_TRUE(scene.companionLayoutID);
    ASSERT_TRUE(scene.verticalLayers);
    EXPECT_EQ(scene.verticalLayers->size(), 1u);
    // The two vertical members are set independently: this fixture has layers without groups, and
    // encoding must not invent the missing half.
    EXPECT_FALSE(scene.verticalGroups);

    const Json written = scene;
    EXPECT_FALSE(written.contains("verticalGroups"));
    EXPECT_EQ(written.get<MixerScene>(), scene);
}

TEST(MixerSceneJson, EmptyVerticalDesignStaysPresent) {
    MixerScene scene;
    // emplace() makes a list that is present but empty. It has to be written as [] because
    // verticalScene() goes by presence, not by size: dropping the key would turn an empty vertical
    // design into none at all.
    scene.verticalLayers.emplace();
    const Json written = scene;
    ASSERT_TRUE(written.contains("verticalLayers"));
    EXPECT_EQ(written["verticalLayers"], Json::array());
    const MixerScene read = written.get<MixerScene>();
    ASSERT_TRUE(read.verticalLayers);
    EXPECT_TRUE(read.verticalLayers->empty());
    ASSERT_TRUE(read.verticalScene());
    EXPECT_TRUE(read.verticalScene()->layers.empty());
}

TEST(MixerSceneJson, MalformedPresentValuesFailTheScene) {
    struct Case {
        const char* json;
        bool fails;
    };
    // Null counts as absent for the scene's own members and for channels, but not for a group's
    // name. One bad element fails the whole list instead of being skipped, as the second layer
    // without a sourceID shows. A channel needs both gain and muted, and numbers and booleans do
    // not stand in for each other: gain true and muted 0 both fail. A transition needs its
    // duration but not its kind.
    const Case cases[] = {
        {R"({"name": null, "layers": null, "groups": null, "audio": null})", false},
        {R"({"name": 3})", true},
        {R"({"layers": {}})", true},
        {R"({"layers": [{"sourceID": "a"}, {"zOrder": 1}]})", true},
        {R"({"verticalLayers": [{"sourceID": "a", "keyMode": 5}]})", true},
        {R"({"groups": [{"id": "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "name": null}]})", true},
        {R"({"groups": [{"name": "G"}]})", true},
        {R"({"audio": {"channels": {"m": {"gain": 1}}}})", true},
        {R"({"audio": {"channels": {"m": {"muted": false}}}})", true},
        {R"({"audio": {"channels": {"m": {"gain": true, "muted": false}}}})", true},
        {R"({"audio": {"channels": {"m": {"gain": 1, "muted": 0}}}})", true},
        {R"({"audio": {"channels": null}})", false},
        {R"({"audio": {}})", false},
        {R"({"transition": {"kind": "cut"}})", true},
        {R"({"transition": {"duration": 0.8}})", false},
        {R"({"transition": {"duration": 0.8, "customID": "bad"}})", true},
        {R"({"transition": null})", false},
        {R"({"companionLayoutID": 12})", true},
        {R"({"unknown": [1, 2, 3]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(failsToDecode<MixerScene>(Json::parse(c.json)), c.fails);
    }
    // The table tells only whether decoding threw, so an accepted case is decoded once more to
    // look at its value.
    const auto onlyDuration =
        Json::parse(R"({"transition": {"duration": 0.8}})").get<MixerScene>().transition;
    ASSERT_TRUE(onlyDuration);
    EXPECT_FALSE(onlyDuration->kind || onlyDuration->customID);
}

TEST(MixerScene, VerticalSceneIsTheVerticalDesignUnderTheSameIdentity) {
    MixerScene scene;
    scene.name = "Show";
    scene.layers = {LayerState("wide")};
    scene.groups = {LayerGroup{}};
    scene.audio.channels["mic"] = ChannelSetting{0.5f, false};
    scene.transition = SceneTransition{"crossfade", std::nullopt, 0.7};
    scene.companionLayoutID = Uuid::generate();
    // Without verticalLayers there is no vertical scene, however much the main design holds.
    EXPECT_FALSE(scene.verticalScene());

    scene.verticalLayers = std::vector{LayerState("tall")};
    const auto vertical = scene.verticalScene();
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->id, scene.id);
    EXPECT_EQ(vertical->name, "Show");
    ASSERT_EQ(vertical->layers.size(), 1u);
    EXPECT_EQ(vertical->layers[0].sourceID, "tall");
    // The scene's own group must not leak in: verticalGroups is unset, so the result has no
    // groups.
    EXPECT_TRUE(vertical->groups.empty());
    EXPECT_TRUE(vertical->audio.channels.empty());
    // The transition is carried over, whereas the mic channel and the companion layout set above
    // are left behind.
    EXPECT_EQ(vertical->transition, scene.transition);
    EXPECT_FALSE(vertical->companionLayoutID || vertical->verticalLayers ||
                 vertical->verticalGroups);
}

TEST(MixerScene, LayerOrderIsPartOfEquality) {
    MixerScene scene;
    scene.layers = {LayerState("a"), LayerState("b")};
    // A copy keeps the layer ids, so the swap is the one difference. Two scenes built separately
    // would already differ by their fresh ids and prove nothing about order.
    MixerScene swapped = scene;
    std::swap(swapped.layers[0], swapped.layers[1]);
    EXPECT_NE(scene, swapped);
    EXPECT_EQ(scene, MixerScene(scene));
}

}  // namespace
}  // namespace qm
