/*
 * Checks the description and the stored form of audio filters: the parameter table with its
 * defaults, the merging of stored values over those defaults, and the conversion to and from JSON.
 * Defaults fill what a configuration leaves out, but only when its parameters are resolved;
 * decoding itself does not make up for missing fields.
 */
#include <gtest/gtest.h>

#include "audio/dsp/AudioFilterConfig.h"

namespace qm {
namespace {

// The total over the kinds catches a row lost or added by accident; adding a parameter on purpose
// means changing the 20 here.
TEST(AudioFilterKindTest, ParameterTableHasTwentyRowsWithTheirDefaults) {
    std::size_t rows = 0;
    for (AudioFilterKind kind : allAudioFilterKinds()) rows += paramSpecs(kind).size();
    EXPECT_EQ(rows, 20u);
    const auto gate = defaultParams(AudioFilterKind::gate);
    EXPECT_EQ(gate.at("threshold"), -45);
    EXPECT_EQ(gate.at("holdMs"), 80);
    EXPECT_EQ(paramSpecs(AudioFilterKind::eq).front().label, "High-pass");
    EXPECT_TRUE(paramSpecs(AudioFilterKind::eq).front().log);
}

TEST(AudioFilterConfigTest, ResolvedParamsLayStoredValuesOverDefaults) {
    AudioFilterConfig config{
        Uuid::generate(), AudioFilterKind::compressor, true, {{"ratio", 8}, {"unknownKey", 4}}};
    // Only "ratio" was stored, so it replaces its default while the other parameters come from the
    // table. A key the table does not know is kept, not dropped.
    const FilterParams expected{{"threshold", -18}, {"ratio", 8},    {"attackMs", 10},
                                {"releaseMs", 120}, {"makeupDb", 0}, {"unknownKey", 4}};
    EXPECT_EQ(resolvedParams(config), expected);
}

TEST(AudioFilterConfigTest, RoundTripsItsJsonForm) {
    AudioFilterConfig config = AudioFilterConfig::make(AudioFilterKind::noiseReduction);
    config.enabled = false;
    const Json json = config;
    EXPECT_EQ(json.at("kind"), "noiseReduction");
    EXPECT_EQ(json.at("id"), config.id.toString());
    // make() fills in the default parameters, so they are written out even though nothing was set
    // here.
    EXPECT_EQ(json.at("params").at("strength"), 0.7);
    EXPECT_EQ(json.get<AudioFilterConfig>(), config);
}

TEST(AudioFilterConfigTest, DecodingIsStrict) {
    const Json valid = Json::parse(
        R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","kind":"gate","enabled":true,
            "params":{"threshold":-40}})");
    // The undamaged text has to decode first; otherwise the throws below could come from the
    // sample itself and prove nothing about the damage.
    EXPECT_NO_THROW(valid.get<AudioFilterConfig>());
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
    };
    // Types are not converted: the number 1 is not accepted as true, nor the text "-40" as a
    // number.
    const Case cases[] = {
        {"unknown kind", [](Json& j) { j["kind"] = "reverb"; }},
        {"missing params", [](Json& j) { j.erase("params"); }},
        {"missing id", [](Json& j) { j.erase("id"); }},
        {"missing enabled", [](Json& j) { j.erase("enabled"); }},
        {"enabled not a boolean", [](Json& j) { j["enabled"] = 1; }},
        {"text parameter", [](Json& j) { j["params"]["threshold"] = "-40"; }},
        {"malformed id", [](Json& j) { j["id"] = "not-a-uuid"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so the faults do not add up.
        Json damaged = valid;
        c.damage(damaged);
        EXPECT_THROW(damaged.get<AudioFilterConfig>(), std::exception);
    }
}

}  // namespace
}  // namespace qm
