/*
 * Checks the catalogue of video filter kinds and the config that refers to one of them. The
 * catalogue maps a kind to its raw string, display name, symbol and parameter list, and the
 * default values have to agree with that list in number. A config stores a kind with a sparse set
 * of parameter values, which resolving merges over the kind's defaults. The JSON tests show that
 * the stored values survive a round trip unresolved, and that decoding refuses a missing key or a
 * wrong type.
 */
#include <gtest/gtest.h>

#include "SceneFixtures.h"
#include "scene/VideoFilterConfig.h"

namespace qm {
namespace {

using test::failsToDecode;

TEST(VideoFilterCatalogue, KindsNamesSymbolsAndParameters) {
    const auto kinds = allVideoFilterKinds();
    ASSERT_EQ(kinds.size(), 19u);
    EXPECT_EQ(kinds.front(), VideoFilterKind::bw);
    EXPECT_EQ(kinds.back(), VideoFilterKind::vhs);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // The enumerator's number is its place in the list, so inserting or reordering a kind in
        // one of the two alone fails here. The next check sends the raw string back through the
        // lookup.
        EXPECT_EQ(static_cast<std::size_t>(kinds[i]), i);
        EXPECT_EQ(videoFilterKindFromRawValue(rawValue(kinds[i])), kinds[i]);
    }
    const struct {
        VideoFilterKind kind;
        const char* raw;
        const char* name;
        const char* symbol;
        std::size_t paramCount;
    } rows[] = {
        {VideoFilterKind::bw, "bw", "Black & White", "circle.lefthalf.filled", 0},
        {VideoFilterKind::colorControls, "colorControls", "Brightness / Contrast", "dial.medium",
         3},
        {VideoFilterKind::temperature, "temperature", "White balance", "thermometer.medium", 2},
        {VideoFilterKind::invert, "invert", "Invert", "circle.righthalf.filled", 0},
        {VideoFilterKind::gaussianBlur, "gaussianBlur", "Blur", "drop.degreesign", 1},
        {VideoFilterKind::barnDoor, "barnDoor", "Barn doors / Letterbox", "rectangle.split.2x1", 2},
        {VideoFilterKind::vhs, "vhs", "VHS tape", "recordingtape", 1},
    };
    // Parameter and default counts are compared with the same number, so a parameter added without
    // a default shows up for these kinds.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(rawValue(r.kind), r.raw);
        EXPECT_EQ(displayName(r.kind), r.name);
        EXPECT_EQ(symbol(r.kind), r.symbol);
        EXPECT_EQ(params(r.kind).size(), r.paramCount);
        EXPECT_EQ(defaults(r.kind).size(), r.paramCount);
    }
    const auto& hue = params(VideoFilterKind::hue).front();
    EXPECT_EQ(hue, (FilterParam{"angle", "Hue", -180, 180, 0, "°", false}));
    const auto bloom = params(VideoFilterKind::bloom);
    EXPECT_EQ(bloom[1], (FilterParam{"intensity", "Intensity", 0, 2, 0.8, "%", false}));
    EXPECT_EQ(defaults(VideoFilterKind::temperature), (FilterParams{{"temp", 6500}, {"tint", 0}}));
    // Lookup is exact and case-sensitive: "Blur" is the display name of gaussianBlur, not its raw
    // value, and "gaussianblur" differs by one capital.
    for (const char* wrong : {"Blur", "BW", "Bw", "", "gaussianblur"}) {
        EXPECT_FALSE(videoFilterKindFromRawValue(wrong)) << wrong;
    }
}

TEST(VideoFilterConfig, ResolvedParamsFillInTheKindsDefaults) {
    VideoFilterConfig color;
    color.kind = VideoFilterKind::colorControls;
    // One of three values is stored, so brightness 0 and saturation 1 come from the defaults while
    // contrast stays 1.1.
    color.params = {{"contrast", 1.1}};
    EXPECT_EQ(color.resolvedParams(),
              (FilterParams{{"brightness", 0}, {"contrast", 1.1}, {"saturation", 1}}));

    VideoFilterConfig bw;
    EXPECT_TRUE(bw.resolvedParams().empty());

    VideoFilterConfig sepia;
    sepia.kind = VideoFilterKind::sepia;
    // A key that the kind does not define is kept: resolving gives glow 2 next to the default
    // intensity 1.
    sepia.params = {{"glow", 2}};
    EXPECT_EQ(sepia.resolvedParams(), (FilterParams{{"glow", 2}, {"intensity", 1}}));
    const VideoFilterConfig roundTripped = Json(sepia).get<VideoFilterConfig>();
    EXPECT_EQ(roundTripped, sepia);
    // Encoding writes the stored values, not the resolved ones, so intensity must not appear after
    // the round trip.
    EXPECT_EQ(roundTripped.params, (FilterParams{{"glow", 2}}));

    const auto made = VideoFilterConfig::make(VideoFilterKind::vignette);
    EXPECT_TRUE(made.enabled);
    EXPECT_EQ(made.params, defaults(VideoFilterKind::vignette));
    EXPECT_NE(made.id, VideoFilterConfig::make(VideoFilterKind::vignette).id);
}

TEST(VideoFilterConfig, JsonKeysAreAllRequired) {
    const char* id = R"("id": "A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF")";
    const struct {
        std::string json;
        bool fails;
    } cases[] = {
        {std::string("{") + id + R"(, "kind": "bw", "enabled": true, "params": {}})", false},
        {std::string("{") + id + R"(, "kind": "Blur", "enabled": true, "params": {}})", true},
        {std::string("{") + id + R"(, "kind": "bw", "enabled": true})", true},
        {std::string("{") + id + R"(, "kind": "bw", "params": {}})", true},
        {R"({"kind": "bw", "enabled": true, "params": {}})", true},
        {std::string("{") + id + R"(, "kind": "bw", "enabled": 1, "params": {}})", true},
        {std::string("{") + id + R"(, "kind": "bw", "enabled": true, "params": {"a": "1"}})", true},
        {std::string("{") + id + R"(, "kind": "bw", "enabled": true, "params": [["a", 1]]})", true},
        {std::string("{") + id + R"(, "kind": "bw", "enabled": true, "params": {"a": true}})",
         true},
    };
    // The first row is the valid form, and the others each depart from it in one place, such as a
    // missing key, 1 for a boolean or a pair list for the params object.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(failsToDecode<VideoFilterConfig>(Json::parse(c.json)), c.fails);
    }
}

}  // namespace
}  // namespace qm
