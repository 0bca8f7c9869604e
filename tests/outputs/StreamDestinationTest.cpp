/*
 * Pins down the platform table and the destination record: its limits and its JSON form. A
 * destination built by a small helper is either lowered to its platform's maxima, sent through
 * JSON and back, or damaged one field at a time to see that decoding fails. The raw platform names
 * matter beyond display, since they are what the JSON stores.
 */
#include <gtest/gtest.h>

#include "outputs/StreamDestination.h"

namespace qm {
namespace {

// The resolution and audio bitrate are fixed, so the tests vary only the platform, frame rate and
// video bitrate.
StreamDestination destinationOn(StreamPlatform platform, std::int64_t fps, std::int64_t kbps) {
    StreamDestination d;
    d.name = "Main";
    d.platform = platform;
    d.serverURL = "rtmp://example.invalid/app";
    d.quality = {StreamResolution::p1080, fps, kbps, 160};
    return d;
}

TEST(StreamPlatform, PresentationTable) {
    struct Case {
        StreamPlatform platform;
        std::string_view raw, name;
        bool vertical;
        bool hasDashboard;
    };
    // The rows must stand in the order of kAllStreamPlatforms, because the loop compares by index.
    // A new platform needs a row here, or the size check stops the test before the loop.
    const Case cases[] = {
        {StreamPlatform::twitch, "twitch", "Twitch", false, true},
        {StreamPlatform::youtube, "youtube", "YouTube", false, true},
        {StreamPlatform::kick, "kick", "Kick", false, true},
        {StreamPlatform::facebook, "facebook", "Facebook", false, true},
        {StreamPlatform::tiktok, "tiktok", "TikTok", true, true},
        {StreamPlatform::x, "x", "X (Twitter)", false, true},
        {StreamPlatform::instagram, "instagram", "Instagram", true, true},
        {StreamPlatform::custom, "custom", "Custom RTMP", false, false},
    };
    ASSERT_EQ(std::size(cases), kAllStreamPlatforms.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.raw));
        EXPECT_EQ(kAllStreamPlatforms[i], c.platform);
        EXPECT_EQ(rawValue(c.platform), c.raw);
        EXPECT_EQ(streamPlatformFromRawValue(c.raw), c.platform);
        EXPECT_EQ(displayName(c.platform), c.name);
        EXPECT_EQ(prefersVertical(c.platform), c.vertical);
        EXPECT_EQ(dashboardURL(c.platform).has_value(), c.hasDashboard);
        if (c.hasDashboard) {
            EXPECT_TRUE(dashboardURL(c.platform)->starts_with("https://"));
        }
    }
    EXPECT_EQ(symbol(StreamPlatform::twitch), "gamecontroller.fill");
    // Raw names are matched with case, so the display name "Twitch" is not accepted for "twitch".
    EXPECT_FALSE(streamPlatformFromRawValue("Twitch"));
    EXPECT_FALSE(streamPlatformFromRawValue("periscope"));
}

TEST(StreamDestination, ClampsOnlyBitrateAndFrameRateToPlatformMaxima) {
    struct Case {
        StreamPlatform platform;
        std::int64_t fps, kbps, expectedFps, expectedKbps;
    };
    // Limits only lower a value. YouTube at 120 fps and 60000 kbps becomes 60 and 51000, while 60
    // and 20000 pass as they are. Custom caps the frame rate at 60 but leaves 100000 kbps alone.
    // Zero and negative numbers are not raised: X keeps -5 and -100.
    const Case cases[] = {
        {StreamPlatform::facebook, 60, 9000, 30, 6000},
        {StreamPlatform::youtube, 60, 20000, 60, 20000},
        {StreamPlatform::youtube, 120, 60000, 60, 51000},
        {StreamPlatform::twitch, 60, 8000, 60, 6000},
        {StreamPlatform::kick, 30, 9000, 30, 8000},
        {StreamPlatform::custom, 120, 100000, 60, 100000},
        {StreamPlatform::tiktok, 30, 0, 30, 0},
        {StreamPlatform::x, -5, -100, -5, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.platform)) + " " + std::to_string(c.fps));
        auto d = destinationOn(c.platform, c.fps, c.kbps);
        // An unusual audio bitrate makes any change to it visible; neither it nor the resolution
        // is subject to the limits.
        d.quality.audioBitrateKbps = 999;
        d.clampToPlatformLimits();
        EXPECT_EQ(d.quality.fps, c.expectedFps);
        EXPECT_EQ(d.quality.videoBitrateKbps, c.expectedKbps);
        EXPECT_EQ(d.quality.audioBitrateKbps, 999);
        EXPECT_EQ(d.quality.resolution, StreamResolution::p1080);
    }
}

TEST(StreamDestination, JsonOmitsAbsentOptionalsAndRoundTrips) {
    auto d = destinationOn(StreamPlatform::twitch, 30, 6000);
    Json j = d;
    EXPECT_FALSE(j.contains("bandwidthTest"));
    EXPECT_FALSE(j.contains("canvas"));
    EXPECT_EQ(j["platform"], "twitch");
    EXPECT_EQ(j["quality"]["resolution"], "p1080");
    EXPECT_EQ(j["id"], d.id.toString());
    auto back = j.get<StreamDestination>();
    EXPECT_EQ(back, d);
    // An unset canvas stays unset in the record and is read as main only through effectiveCanvas.
    EXPECT_EQ(back.effectiveCanvas(), StreamCanvas::main);

    // An explicit false is written out, unlike an unset flag, so the record keeps three states
    // apart: unset, false and true.
    d.bandwidthTest = false;
    d.canvas = StreamCanvas::vertical;
    j = d;
    EXPECT_EQ(j["bandwidthTest"], false);
    EXPECT_EQ(j["canvas"], "vertical");
    EXPECT_EQ(j.get<StreamDestination>(), d);
    // Absent differs from false / main.
    auto withoutOptionals = d;
    // The canvas stays vertical on both sides, so the unset flag alone has to make them unequal.
    withoutOptionals.bandwidthTest.reset();
    EXPECT_NE(withoutOptionals, d);
}

TEST(StreamDestination, MalformedRecordsDoNotDecode) {
    const Json good = destinationOn(StreamPlatform::kick, 30, 6000);
    struct Case {
        std::string what;
        Json record;
    };
    std::vector<Case> cases;
    // Each edit starts from a new copy of the good record, so every case has exactly one fault and
    // a throw can be traced to it.
    auto edited = [&](std::string what, auto edit) {
        Json j = good;
        edit(j);
        cases.push_back({std::move(what), j});
    };
    edited("unknown platform", [](Json& j) { j["platform"] = "periscope"; });
    edited("quality without fps", [](Json& j) { j["quality"].erase("fps"); });
    edited("no serverURL", [](Json& j) { j.erase("serverURL"); });
    edited("name not a string", [](Json& j) { j["name"] = 5; });
    edited("fps not an integer", [](Json& j) { j["quality"]["fps"] = "30"; });
    // The canvas may be absent, but a value that is present and unknown throws instead of falling
    // back to main. The same holds for a bandwidthTest of the wrong type.
    edited("bad canvas", [](Json& j) { j["canvas"] = "square"; });
    edited("bad id", [](Json& j) { j["id"] = "not-a-uuid"; });
    edited("bandwidthTest not boolean", [](Json& j) { j["bandwidthTest"] = "yes"; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_ANY_THROW(c.record.get<StreamDestination>());
    }
    // Unknown keys are ignored, so a record with additional fields still loads.
    Json extra = good;
    extra["futureKey"] = 1;
    EXPECT_NO_THROW(extra.get<StreamDestination>());
}

}  // namespace
}  // namespace qm
