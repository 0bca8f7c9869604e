/*
 * Maps each canvas size to its stored name and its pixel dimensions, and reads the name back from
 * JSON.
 */
#include "sources/CanvasSize.h"

#include "base/JsonCoding.h"

namespace qm {

std::string_view rawValue(CanvasSize size) {
    switch (size) {
        case CanvasSize::hd1080:
            return "hd1080";
        case CanvasSize::qhd1440:
            return "qhd1440";
        case CanvasSize::uhd4k:
            return "uhd4k";
    }
    // Reached only by a value outside the enum, which is treated as 1080p here and in dimensions.
    return "hd1080";
}

std::optional<CanvasSize> canvasSizeFromRawValue(std::string_view raw) {
    // Searches by the names rawValue gives, so a new size can be read back only once it is also in
    // kAllCanvasSizes.
    for (const auto size : kAllCanvasSizes) {
        if (rawValue(size) == raw) return size;
    }
    return std::nullopt;
}

CanvasDimensions dimensions(CanvasSize size) {
    switch (size) {
        case CanvasSize::hd1080:
            return {1920, 1080};
        case CanvasSize::qhd1440:
            return {2560, 1440};
        case CanvasSize::uhd4k:
            return {3840, 2160};
    }
    return {1920, 1080};
}

void to_json(nlohmann::json& j, CanvasSize size) { j = std::string(rawValue(size)); }

void from_json(const nlohmann::json& j, CanvasSize& size) {
    const auto raw = j.get<std::string>();
    const auto decoded = canvasSizeFromRawValue(raw);
    // Throws before the assignment, so an unknown name leaves the caller's value as it was.
    if (!decoded) throw JsonDecodeError("Unknown canvas size \"" + raw + "\"");
    size = *decoded;
}

}  // namespace qm
