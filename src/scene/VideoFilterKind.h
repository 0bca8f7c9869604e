#pragma once

#include <array>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "scene/FilterParam.h"

namespace qm {

// The video filter kinds a layer's filter stack can hold; stored by raw value (the case name).
enum class VideoFilterKind {
    bw,
    colorControls,
    exposure,
    hue,
    temperature,
    gamma,
    vibrance,
    sepia,
    invert,
    posterize,
    vignette,
    gaussianBlur,
    sharpen,
    pixellate,
    bloom,
    barnDoor,
    scanlines,
    chromaShift,
    vhs,
};

using FilterParams = std::map<std::string, double>;

// Every kind, in catalogue order.
std::span<const VideoFilterKind> allVideoFilterKinds();

std::string_view rawValue(VideoFilterKind kind);
// Exact, case-sensitive match of a raw value.
std::optional<VideoFilterKind> videoFilterKindFromRawValue(std::string_view text);

std::string_view displayName(VideoFilterKind kind);
std::string_view symbol(VideoFilterKind kind);
std::span<const FilterParam> params(VideoFilterKind kind);
// key -> default of every parameter of the kind.
FilterParams defaults(VideoFilterKind kind);

void to_json(nlohmann::json& j, VideoFilterKind kind);
void from_json(const nlohmann::json& j, VideoFilterKind& kind);

}  // namespace qm
