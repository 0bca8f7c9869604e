#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/JsonCoding.h"

namespace qm {

// The service a destination streams to. Coded in JSON as its raw value.
enum class StreamPlatform { twitch, youtube, kick, facebook, tiktok, x, instagram, custom };

inline constexpr std::array<StreamPlatform, 8> kAllStreamPlatforms = {
    StreamPlatform::twitch,    StreamPlatform::youtube, StreamPlatform::kick,
    StreamPlatform::facebook,  StreamPlatform::tiktok,  StreamPlatform::x,
    StreamPlatform::instagram, StreamPlatform::custom};

std::string_view rawValue(StreamPlatform platform);
std::optional<StreamPlatform> streamPlatformFromRawValue(std::string_view raw);

std::string_view displayName(StreamPlatform platform);
// Icon name of the platform's row in the interface.
std::string_view symbol(StreamPlatform platform);
// True for platforms whose audience watches in portrait: the picture is letterboxed, not cut.
bool prefersVertical(StreamPlatform platform);
// The page where the operator finds the key and server settings; none for a custom server.
std::optional<std::string_view> dashboardURL(StreamPlatform platform);

// Platform maxima; nullopt means no maximum.
std::optional<std::int64_t> maxVideoBitrateKbps(StreamPlatform platform);
std::int64_t maxFps(StreamPlatform platform);

void to_json(Json& j, StreamPlatform platform);
void from_json(const Json& j, StreamPlatform& platform);

}  // namespace qm
