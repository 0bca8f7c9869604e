/*
 * Describes the video filters in one static table and answers every question about a kind from it:
 * stored name, label, symbol, parameters and defaults. Lookup by kind indexes the table directly,
 * while lookup by stored name searches it row by row. The list of all kinds is derived from the
 * same rows, and the JSON conversion goes through the stored names, so adding a filter centres on
 * adding its row.
 */
#include "scene/VideoFilterKind.h"

#include <vector>

#include "base/JsonCoding.h"

namespace qm {

namespace {
struct KindInfo {
    VideoFilterKind kind;
    // Written to JSON as the kind, so changing it makes records saved under the old name fail to
    // decode.
    std::string_view rawValue;
    std::string_view displayName;
    std::string_view symbol;
    // Each parameter's key is also the key in a filter's stored values; renaming one cuts existing
    // values off from it.
    std::vector<FilterParam> params;
};

// The three numbers come in the order minimum, maximum, default: 3000, 9000, 6500 for the
// temperature means a range of 3000 to 9000 starting at 6500. Keys need to be unique only within a
// kind; "radius" serves vignette, blur and bloom with different defaults.
FilterParam param(std::string key, std::string label, double min, double max, double def,
                  std::string unit = "") {
    return FilterParam{std::move(key), std::move(label), min, max, def, std::move(unit), false};
}

const std::vector<KindInfo>& catalogue() {
    using K = VideoFilterKind;
    // The rows must follow the order of the VideoFilterKind enumerators, because info uses the
    // enumerator's value as the index; a row out of place would give one kind another's name and
    // parameters. Being local and static, the table is built on first use and lives until the
    // program exits, which the views and spans returned below rely on.
    static const std::vector<KindInfo> kinds = {
        {K::bw, "bw", "Black & White", "circle.lefthalf.filled", {}},
        {K::colorControls,
         "colorControls",
         "Brightness / Contrast",
         "dial.medium",
         {param("brightness", "Brightness", -0.5, 0.5, 0),
          param("contrast", "Contrast", 0.4, 1.8, 1), param("saturation", "Saturation", 0, 2, 1)}},
        {K::exposure, "exposure", "Exposure", "sun.max", {param("ev", "Exposure", -3, 3, 0, "EV")}},
        {K::hue, "hue", "Hue", "paintpalette", {param("angle", "Hue", -180, 180, 0, "°")}},
        {K::temperature,
         "temperature",
         "White balance",
         "thermometer.medium",
         {param("temp", "Temperature", 3000, 9000, 6500, "K"),
          param("tint", "Tint", -100, 100, 0)}},
        {K::gamma, "gamma", "Gamma", "circle.dotted", {param("power", "Gamma", 0.3, 3, 1)}},
        {K::vibrance, "vibrance", "Vibrance", "drop", {param("amount", "Vibrance", -1, 1, 0)}},
        {K::sepia,
         "sepia",
         "Sepia",
         "camera.filters",
         {param("intensity", "Intensity", 0, 1, 1, "%")}},
        {K::invert, "invert", "Invert", "circle.righthalf.filled", {}},
        {K::posterize,
         "posterize",
         "Posterize",
         "square.stack.3d.down.right",
         {param("levels", "Levels", 2, 24, 6)}},
        {K::vignette,
         "vignette",
         "Vignette",
         "smallcircle.filled.circle",
         {param("intensity", "Intensity", 0, 2, 1), param("radius", "Radius", 0, 2, 1)}},
        {K::gaussianBlur,
         "gaussianBlur",
         "Blur",
         "drop.degreesign",
         {param("radius", "Radius", 0, 40, 6)}},
        {K::sharpen,
         "sharpen",
         "Sharpen",
         "triangle",
         {param("sharpness", "Sharpness", 0, 2, 0.5)}},
        {K::pixellate,
         "pixellate",
         "Pixellate",
         "squareshape.split.3x3",
         {param("scale", "Block size", 1, 60, 10)}},
        {K::bloom,
         "bloom",
         "Bloom / Glow",
         "sparkles",
         {param("radius", "Radius", 0, 40, 10), param("intensity", "Intensity", 0, 2, 0.8, "%")}},
        {K::barnDoor,
         "barnDoor",
         "Barn doors / Letterbox",
         "rectangle.split.2x1",
         {param("coverage", "Coverage", 0, 0.45, 0.12, "%"),
          param("orientation", "Vertical bars", 0, 1, 0)}},
        {K::scanlines,
         "scanlines",
         "Scanlines",
         "lines.measurement.horizontal",
         {param("intensity", "Intensity", 0, 1, 0.4, "%"),
          param("lineSize", "Line size", 1, 6, 2)}},
        {K::chromaShift,
         "chromaShift",
         "Chroma shift",
         "righttriangle",
         {param("amount", "Amount", 0, 10, 3, "px")}},
        {K::vhs, "vhs", "VHS tape", "recordingtape", {param("amount", "Amount", 0, 1, 0.6, "%")}},
    };
    return kinds;
}

// The index is not range checked, so each enumerator must have its row.
const KindInfo& info(VideoFilterKind kind) { return catalogue()[static_cast<std::size_t>(kind)]; }

const std::vector<VideoFilterKind>& kindList() {
    // Built once and kept, since allVideoFilterKinds returns a span over this vector.
    static const std::vector<VideoFilterKind> list = [] {
        std::vector<VideoFilterKind> kinds;
        for (const auto& entry : catalogue()) kinds.push_back(entry.kind);
        return kinds;
    }();
    return list;
}
}  // namespace

std::span<const VideoFilterKind> allVideoFilterKinds() { return kindList(); }

std::string_view rawValue(VideoFilterKind kind) { return info(kind).rawValue; }

std::optional<VideoFilterKind> videoFilterKindFromRawValue(std::string_view text) {
    // The match is exact and case-sensitive: "hue" is found, but the label "Hue" gives nullopt.
    for (const auto& entry : catalogue())
        if (entry.rawValue == text) return entry.kind;
    return std::nullopt;
}

std::string_view displayName(VideoFilterKind kind) { return info(kind).displayName; }
std::string_view symbol(VideoFilterKind kind) { return info(kind).symbol; }
std::span<const FilterParam> params(VideoFilterKind kind) { return info(kind).params; }

FilterParams defaults(VideoFilterKind kind) {
    FilterParams values;
    // Temperature gives temp 6500 and tint 0; a kind without parameters, such as invert, gives an
    // empty map.
    for (const auto& p : info(kind).params) values[p.key] = p.def;
    return values;
}

void to_json(Json& j, VideoFilterKind kind) { j = rawValue(kind); }

void from_json(const Json& j, VideoFilterKind& kind) {
    // Checked first because get_ref would otherwise throw the JSON library's own type error in
    // place of JsonDecodeError.
    if (!j.is_string()) throw JsonDecodeError("Expected a string for VideoFilterKind.");
    const auto& text = j.get_ref<const std::string&>();
    auto parsed = videoFilterKindFromRawValue(text);
    if (!parsed)
        throw JsonDecodeError("Cannot initialize VideoFilterKind from invalid value " + text);
    // Assigned only after a match, so a failed read leaves the caller's kind unchanged.
    kind = *parsed;
}

}  // namespace qm
