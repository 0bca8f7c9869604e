/*
 * Checks how LayerState is read from and written to JSON, how layers compare, and where
 * snapCenter() places a layer in a corner. Reading is lenient about absent keys, which take
 * defaults, but strict about malformed ones, which make the whole layer fail. The tests use short
 * inline texts for single rules and fixture files for complete layers, and write layers back to
 * check which keys appear. Several of them rely on layer equality, which has a test of its own.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SceneFixtures.h"
#include "scene/Corner.h"
#include "scene/LayerState.h"

namespace qm {
namespace {

using test::failsToDecode;
using test::readJsonFixture;

LayerState decode(const char* text) { return Json::parse(text).get<LayerState>(); }

TEST(LayerStateJson, OnlySourceIdReadsAsTheConstructorsLayerWithAFreshId) {
    const Json j = Json::parse(R"({"sourceID": "cam"})");
    LayerState first = j.get<LayerState>();
    const LayerState second = j.get<LayerState>();
    // The text has no id, so each read makes a new one. Copying it into the expected layer lets
    // the comparison below cover all the other fields.
    EXPECT_NE(first.id, second.id);
    LayerState expected("cam");
    expected.id = first.id;
    EXPECT_EQ(first, expected);
}

TEST(LayerStateJson, EveryKeyFixtureReadsAsWritten) {
    const LayerState l = readJsonFixture("layer-every-key.json").get<LayerState>();
    EXPECT_EQ(l.id.toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(l.sourceID, "camera-1");
    EXPECT_EQ(l.center, (Point{0.25, 0.75}));
    EXPECT_EQ(l.size, (Size{0.5, 0.4}));
    // Rotation and opacity are 32-bit floats and get a comparison that tolerates rounding, while
    // centre and size are compared exactly.
    EXPECT_FLOAT_EQ(l.rotation, 0.5f);
    EXPECT_FLOAT_EQ(l.opacity, 0.8f);
    EXPECT_EQ(l.zOrder, -3);
    EXPECT_EQ(l.cropRect, (Rect{{0.1, 0.2}, {0.7, 0.6}}));
    EXPECT_TRUE(l.fill);
    EXPECT_EQ(l.corners, (CornerRadii{0.01f, 0.02f, 0.03f, 0.04f}));
    EXPECT_EQ(l.borderColor, (RGBAColor{1, 0.5f, 0.25f, 0.75f}));
    EXPECT_EQ(l.shadowOffset, (Size{0.01, -0.02}));
    EXPECT_TRUE(l.flipHorizontal && l.flipVertical && l.locked && l.hidden);
    EXPECT_EQ(l.keyMode, KeyMode::chroma);
    EXPECT_EQ(l.segmentationQuality, 2);
    // Asserted, not just expected, because the next check reads through the optional.
    ASSERT_TRUE(l.cornerPin);
    EXPECT_EQ(l.cornerPin->bottomRight, (Point{0.85, 0.9}));
    EXPECT_EQ(l.maskMode, MaskMode::include);
    ASSERT_EQ(l.maskPolygons.size(), 2u);
    EXPECT_EQ(l.maskPolygons[1].size(), 2u);
    ASSERT_TRUE(l.groupID);
    EXPECT_EQ(l.groupID->toString(), "7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    EXPECT_EQ(l.animation.kind, LayerAnimation::Kind::jitter);
    EXPECT_EQ(l.animation.exitAt, 20.0);
    ASSERT_EQ(l.videoFilters.size(), 1u);
    EXPECT_EQ(l.videoFilters[0].kind, VideoFilterKind::sepia);
    EXPECT_FALSE(l.videoFilters[0].enabled);
    // A filter keeps parameters stored under other names too; at() throws if the key was dropped.
    EXPECT_EQ(l.videoFilters[0].params.at("extra"), 3);

    // Writing and reading back keeps every field; the legacy key is never written.
    const Json written = l;
    EXPECT_FALSE(written.contains("cornerRadius"));
    EXPECT_FALSE(written.contains("someFutureKey"));
    EXPECT_EQ(written.get<LayerState>(), l);
}

TEST(LayerStateJson, LegacyCornerRadiusIsReadOnlyWithoutCorners) {
    const LayerState legacy = readJsonFixture("layer-legacy-corner-radius.json").get<LayerState>();
    EXPECT_EQ(legacy.corners, CornerRadii::uniform(0.1f));
    EXPECT_FALSE(legacy.groupID);
    EXPECT_FALSE(legacy.hidden);
    EXPECT_EQ(legacy.keyMode, KeyMode::none);
    EXPECT_FALSE(Json(legacy).contains("cornerRadius"));

    // Null corners count as absent, so the old single radius is used and spreads to all four
    // corners.
    EXPECT_EQ(decode(R"({"sourceID": "s", "corners": null, "cornerRadius": 0.2})").corners,
              CornerRadii::uniform(0.2f));
    EXPECT_EQ(decode(R"({"sourceID": "s"})").corners, CornerRadii{});
    // With corners present the old key is not even looked at, so its wrong type does no harm.
    // Without corners, a malformed cornerRadius fails the layer.
    EXPECT_EQ(decode(R"({"sourceID": "s", "cornerRadius": "x", "corners": {"topLeft": 1,
                  "topRight": 2, "bottomLeft": 3, "bottomRight": 4}})")
                  .corners,
              (CornerRadii{1, 2, 3, 4}));
}

TEST(LayerStateJson, AbsentOptionalsAreWrittenAsTheFileFormatExpects) {
    const Json written = LayerState("s");
    EXPECT_FALSE(written.contains("cornerPin"));
    // The two empty optionals differ: cornerPin is left out, whereas groupID stays as an explicit
    // null.
    ASSERT_TRUE(written.contains("groupID"));
    EXPECT_TRUE(written["groupID"].is_null());
    EXPECT_FALSE(written["animation"].contains("enterAt"));
    // Every other key is always written.
    EXPECT_EQ(written.size(), 31u);
    EXPECT_EQ(written["id"].get<std::string>(), written["id"].get<Uuid>().toString());
    // 32-bit floats are written in their shortest form.
    EXPECT_EQ(written["keyThreshold"].dump(), "0.35");
}

TEST(LayerStateJson, PresentMalformedValuesFailTheLayerWhileNullTakesTheDefault) {
    struct Case {
        const char* json;
        bool fails;
    };
    // Only sourceID is required. Modes are stored as numbers, so the text "chroma" fails, and so
    // does a number that names no mode. Whole numbers may be written as 2.0 but not 1.5, and true
    // or 1 never stands in for the other type. Null takes the default for a key of the layer, but
    // not for a colour's component. An error deep inside, such as a mask point with one
    // coordinate, fails the whole layer.
    const Case cases[] = {
        {R"({})", true},
        {R"({"sourceID": null})", true},
        {R"({"sourceID": 7})", true},
        {R"([])", true},
        {R"({"sourceID": "s", "id": "not-a-uuid"})", true},
        {R"({"sourceID": "s", "id": "0f8fad5b-d9cb-469f-a165-70867728950e"})", false},
        {R"({"sourceID": "s", "keyMode": 3})", true},
        {R"({"sourceID": "s", "keyMode": null})", false},
        {R"({"sourceID": "s", "keyMode": "chroma"})", true},
        {R"({"sourceID": "s", "maskMode": -1})", true},
        {R"({"sourceID": "s", "maskMode": 2})", false},
        {R"({"sourceID": "s", "zOrder": 1.5})", true},
        {R"({"sourceID": "s", "zOrder": 2.0})", false},
        {R"({"sourceID": "s", "segmentationQuality": 0.5})", true},
        {R"({"sourceID": "s", "hidden": null})", false},
        {R"({"sourceID": "s", "hidden": 1})", true},
        {R"({"sourceID": "s", "opacity": "1"})", true},
        {R"({"sourceID": "s", "opacity": true})", true},
        {R"({"sourceID": "s", "center": [0.5]})", true},
        {R"({"sourceID": "s", "borderColor": {"r": true, "g": 1, "b": 1, "a": 1}})", true},
        {R"({"sourceID": "s", "cornerRadius": false})", true},
        {R"({"sourceID": "s", "cropRect": [0, 0, 1, 1]})", true},
        {R"({"sourceID": "s", "borderColor": {"r": 1, "g": 1, "b": 1}})", true},
        {R"({"sourceID": "s", "keyColor": {"r": 1, "g": 1, "b": 1, "a": null}})", true},
        {R"({"sourceID": "s", "corners": {"topLeft": 1, "topRight": 1, "bottomLeft": 1}})", true},
        {R"({"sourceID": "s", "cornerPin": {"topLeft": [0, 0], "topRight": [1, 0],
             "bottomLeft": [0, 1]}})",
         true},
        {R"({"sourceID": "s", "cornerPin": null})", false},
        {R"({"sourceID": "s", "maskPolygons": [[[0, 0], [1]]]})", true},
        {R"({"sourceID": "s", "groupID": "nope"})", true},
        {R"({"sourceID": "s", "animation": {"kind": "spin"}})", true},
        {R"({"sourceID": "s", "animation": null})", false},
        {R"({"sourceID": "s", "videoFilters": [{"kind": "bw"}]})", true},
        {R"({"sourceID": "s", "videoFilters": null})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(failsToDecode<LayerState>(Json::parse(c.json)), c.fails);
    }
}

TEST(LayerStateJson, EqualityComparesEveryField) {
    const LayerState base("s");
    // Each edit touches one thing, some of them deep inside a member, such as the width of the
    // crop or the alpha of the key colour. A default CornerPin must also differ from having none.
    std::vector<std::function<void(LayerState&)>> edits = {
        [](LayerState& l) { l.sourceID = "t"; },
        [](LayerState& l) { l.cropRect.size.width = 0.5; },
        [](LayerState& l) { l.cornerPin = CornerPin{}; },
        [](LayerState& l) {
            l.maskPolygons = {{{0, 0}}};
        },
        [](LayerState& l) { l.animation.exitAt = 1; },
        [](LayerState& l) {
            l.videoFilters.push_back(VideoFilterConfig::make(VideoFilterKind::bw));
        },
        [](LayerState& l) { l.groupID = Uuid::generate(); },
        [](LayerState& l) { l.keyColor.a = 0.5f; },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        // Copied from the base each time, so an edit that goes unnoticed cannot hide behind an
        // earlier one.
        LayerState changed = base;
        edits[i](changed);
        EXPECT_NE(changed, base);
    }
}

TEST(Corner, SnapCenterPlacesTheLayerInsideTheMargin) {
    // The distance from the edge to the centre is half of each number: 0.3 / 2 + 0.08 / 2 = 0.19.
    // At the right and bottom it is taken from 1, giving 0.81, and both axes use the same values.
    const auto bottomRight = snapCenter(Corner::bottomRight, 0.3, 0.08);
    EXPECT_NEAR(bottomRight.x, 0.81, 1e-12);
    EXPECT_NEAR(bottomRight.y, 0.81, 1e-12);
    const auto topLeft = snapCenter(Corner::topLeft, 0.3, 0.08);
    EXPECT_NEAR(topLeft.x, 0.19, 1e-12);
    EXPECT_NEAR(topLeft.y, 0.19, 1e-12);
    // Each corner must survive the trip through its stored value, so that no two share one.
    for (Corner corner : kAllCorners) EXPECT_EQ(cornerFromRawValue(rawValue(corner)), corner);
}

}  // namespace
}  // namespace qm
