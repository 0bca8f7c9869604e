/*
 * One constant table holds what differs between the platforms, and the accessors find their row in
 * it by enum value. Decoding JSON searches the same table by raw string. The table's markers for
 * "none" become nullopt on the way out. A new platform needs a row here besides its enum value and
 * its place in kAllStreamPlatforms.
 */
#include "outputs/StreamPlatform.h"

namespace qm {

namespace {

// The views point at string literals, so accessors can hand them out without lifetime limits.
// `raw` is the stored form: changing one makes JSON written earlier fail to decode.
struct PlatformInfo {
    StreamPlatform platform;
    std::string_view raw;
    std::string_view displayName;
    std::string_view symbol;
    bool prefersVertical;
    std::string_view dashboardURL;     // empty: none
    std::int64_t maxVideoBitrateKbps;  // 0: no maximum
    std::int64_t maxFps;
};

// The custom row must stay last, because info() falls back on the last row.
constexpr std::array<PlatformInfo, 8> kPlatforms = {{
    {StreamPlatform::twitch, "twitch", "Twitch", "gamecontroller.fill", false,
     "https://dashboard.twitch.tv/settings/stream", 6000, 60},
    {StreamPlatform::youtube, "youtube", "YouTube", "play.rectangle.fill", false,
     "https://studio.youtube.com/channel/UC/livestreaming", 51000, 60},
    {StreamPlatform::kick, "kick", "Kick", "bolt.fill", false,
     "https://kick.com/dashboard/settings/stream", 8000, 60},
    {StreamPlatform::facebook, "facebook", "Facebook", "person.2.fill", false,
     "https://www.facebook.com/live/producer", 6000, 30},
    {StreamPlatform::tiktok, "tiktok", "TikTok", "music.note", true,
     "https://livecenter.tiktok.com/producer", 0, 60},
    {StreamPlatform::x, "x", "X (Twitter)", "text.bubble.fill", false,
     "https://studio.x.com/producer", 0, 60},
    {StreamPlatform::instagram, "instagram", "Instagram", "camera.fill", true,
     "https://www.instagram.com/live/producer/", 0, 60},
    {StreamPlatform::custom, "custom", "Custom RTMP", "antenna.radiowaves.left.and.right", false,
     "", 0, 60},
}};

const PlatformInfo& info(StreamPlatform platform) {
    for (const auto& entry : kPlatforms)
        if (entry.platform == platform) return entry;
    return kPlatforms.back();
}

}  // namespace

std::string_view rawValue(StreamPlatform platform) { return info(platform).raw; }

std::optional<StreamPlatform> streamPlatformFromRawValue(std::string_view raw) {
    // The match is exact and case-sensitive: "twitch" is found, "Twitch" gives nullopt.
    for (const auto& entry : kPlatforms)
        if (entry.raw == raw) return entry.platform;
    return std::nullopt;
}

std::string_view displayName(StreamPlatform platform) { return info(platform).displayName; }
std::string_view symbol(StreamPlatform platform) { return info(platform).symbol; }
bool prefersVertical(StreamPlatform platform) { return info(platform).prefersVertical; }

std::optional<std::string_view> dashboardURL(StreamPlatform platform) {
    const auto url = info(platform).dashboardURL;
    if (url.empty()) return std::nullopt;
    return url;
}

std::optional<std::int64_t> maxVideoBitrateKbps(StreamPlatform platform) {
    const auto max = info(platform).maxVideoBitrateKbps;
    // Zero must not reach callers as a real limit: tiktok, x, instagram and custom give nullopt,
    // while twitch gives 6000.
    if (max == 0) return std::nullopt;
    return max;
}

std::int64_t maxFps(StreamPlatform platform) { return info(platform).maxFps; }

void to_json(Json& j, StreamPlatform platform) { j = std::string(rawValue(platform)); }

void from_json(const Json& j, StreamPlatform& platform) {
    // Tested first so that a non-string fails as a JsonDecodeError and not as the JSON library's
    // own type error.
    if (!j.is_string()) throw JsonDecodeError("Expected a string for StreamPlatform.");
    auto value = streamPlatformFromRawValue(j.get_ref<const std::string&>());
    if (!value) {
        throw JsonDecodeError("Cannot initialize StreamPlatform from invalid value " +
                              j.get<std::string>());
    }
    // Reached only after both checks, so a failed decode leaves `platform` as it was.
    platform = *value;
}

}  // namespace qm
