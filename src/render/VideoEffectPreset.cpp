/*
 * Builds the table of ready-made looks from small helper functions, copies a look's filters under
 * new ids, and converts looks to and from JSON. A helper starts from the default configuration of
 * a filter kind and overwrites the values it is given, so the table need name only what departs
 * from the defaults. The table is built once per run and shared as a constant span, while
 * `freshFilters` gives the caller a stack of its own.
 */
#include "render/VideoEffectPreset.h"

#include <initializer_list>
#include <utility>

#include "base/JsonCoding.h"

namespace qm {

namespace {

using Kind = VideoFilterKind;

// A built-in filter: every key of its kind stored, the listed values over the defaults.
VideoFilterConfig filter(Kind kind,
                         std::initializer_list<std::pair<const char*, double>> values = {}) {
    // `filter(Kind::bw)` keeps the defaults untouched. The keys are not checked here against the
    // kind, so an entry in the table has to spell them exactly as the kind does.
    VideoFilterConfig config = VideoFilterConfig::make(kind);
    for (const auto& [key, value] : values) config.params[key] = value;
    return config;
}

VideoEffectPreset look(const char* name, const char* symbol,
                       std::initializer_list<VideoFilterConfig> filters) {
    // Filled by position in the struct's member order: id, name, symbol, filters. Name and symbol
    // are both strings, so swapping those members would still compile and mix up the two texts.
    return {Uuid::generate(), name, symbol, filters};
}

// The three numbers are told apart only by their order: `colorControls(0.18, 0.85, 1)` is
// brightness 0.18, contrast 0.85 and saturation 1.
VideoFilterConfig colorControls(double brightness, double contrast, double saturation) {
    return filter(Kind::colorControls,
                  {{"brightness", brightness}, {"contrast", contrast}, {"saturation", saturation}});
}
VideoFilterConfig vignette(double intensity, double radius) {
    return filter(Kind::vignette, {{"intensity", intensity}, {"radius", radius}});
}
// Takes the radius first and the intensity second, the reverse of `vignette`: `bloom(22, 1.3)` has
// a radius of 22, while `vignette(1.4, 1.2)` has an intensity of 1.4.
VideoFilterConfig bloom(double radius, double intensity) {
    return filter(Kind::bloom, {{"radius", radius}, {"intensity", intensity}});
}

// The order of the looks here is the order `builtIns` hands out, and the order of filters inside a
// look is the order they are applied in. "Thermal", for example, raises the saturation, then turns
// the hue, and posterizes last, so the levels are cut from the shifted colours. Each call
// generates new ids, so a second call would give looks that do not match the first ones by id.
std::vector<VideoEffectPreset> makeBuiltIns() {
    return {
        look("Ghost", "aqi.low", {filter(Kind::bw), bloom(22, 1.3), colorControls(0.18, 0.85, 1)}),
        look("80s TV", "tv",
             {filter(Kind::chromaShift, {{"amount", 4}}),
              filter(Kind::scanlines, {{"intensity", 0.35}, {"lineSize", 2}}),
              colorControls(0, 1.1, 1.4), filter(Kind::gaussianBlur, {{"radius", 1.5}})}),
        look("VHS", "recordingtape",
             {filter(Kind::vhs, {{"amount", 0.6}}), colorControls(0.02, 1.05, 1.18)}),
        look("Glitch", "waveform.path",
             {filter(Kind::vhs, {{"amount", 0.95}}), filter(Kind::chromaShift, {{"amount", 6}}),
              filter(Kind::posterize, {{"levels", 10}})}),
        look("Camcorder", "video.fill",
             {filter(Kind::vhs, {{"amount", 0.3}}),
              filter(Kind::temperature, {{"temp", 7800}, {"tint", 8}}), vignette(0.7, 1.2)}),
        look("Retro Game", "gamecontroller",
             {filter(Kind::pixellate, {{"scale", 6}}), filter(Kind::posterize, {{"levels", 6}}),
              colorControls(0, 1.1, 1.4)}),
        look("Noir", "theatermasks",
             {filter(Kind::bw), colorControls(-0.02, 1.4, 1), vignette(1.4, 1.2)}),
        look("Nostalgic", "photo",
             {filter(Kind::sepia, {{"intensity", 0.5}}), colorControls(0.02, 0.9, 0.7),
              vignette(0.8, 1.3)}),
        look("Vintage", "camera",
             {filter(Kind::sepia, {{"intensity", 0.7}}), vignette(1, 1.2),
              filter(Kind::posterize, {{"levels", 12}})}),
        look("Polarized", "sun.haze", {colorControls(-0.02, 1.2, 1.4), vignette(0.6, 1.4)}),
        look("Dreamy", "cloud",
             {bloom(16, 1), filter(Kind::gaussianBlur, {{"radius", 2}}),
              colorControls(0.1, 1, 1.1)}),
        look("Cyberpunk", "bolt",
             {filter(Kind::hue, {{"angle", 40}}), colorControls(0, 1.1, 1.6), bloom(12, 0.8)}),
        look("Thermal", "flame",
             {colorControls(0, 1.2, 2), filter(Kind::hue, {{"angle", 120}}),
              filter(Kind::posterize, {{"levels", 8}})}),
        look("Security cam", "video",
             {filter(Kind::bw), colorControls(0, 1.2, 1),
              filter(Kind::scanlines, {{"intensity", 0.25}, {"lineSize", 2}}), vignette(1, 1.1)}),
        look("Cinematic", "film",
             {filter(Kind::barnDoor, {{"coverage", 0.11}, {"orientation", 0}}),
              colorControls(0, 1.1, 1.05), vignette(0.5, 1.4)}),
        look("Cool", "snowflake", {filter(Kind::temperature, {{"temp", 4500}, {"tint", -10}})}),
        look("Warm", "sun.max", {filter(Kind::temperature, {{"temp", 8200}, {"tint", 12}})}),
        look("Pop", "wand.and.rays",
             {colorControls(0.02, 1.15, 1.5), filter(Kind::vibrance, {{"amount", 0.4}})}),
    };
}

}  // namespace

std::vector<VideoFilterConfig> VideoEffectPreset::freshFilters() const {
    std::vector<VideoFilterConfig> result = filters;
    // Only the ids change, and only in the copy. Applying "Ghost" twice thus gives six filters
    // with six different ids, so an edit that finds a filter by id cannot hit its twin.
    for (auto& config : result) config.id = Uuid::generate();
    return result;
}

std::span<const VideoEffectPreset> VideoEffectPreset::builtIns() {
    // Being static, the vector outlives the spans returned to callers, and a look keeps the same
    // id for the whole run.
    static const std::vector<VideoEffectPreset> looks = makeBuiltIns();  // once, thread-safe
    return looks;
}

// These four keys are the stored format, and `from_json` requires all of them, so renaming one
// makes looks already saved unreadable.
void to_json(nlohmann::json& j, const VideoEffectPreset& preset) {
    j = Json{{"id", preset.id},
             {"name", preset.name},
             {"symbol", preset.symbol},
             {"filters", preset.filters}};
}

// The fields are read straight into `preset` one after another, so if a read throws, the earlier
// fields have already been replaced.
void from_json(const nlohmann::json& j, VideoEffectPreset& preset) {
    requireObject(j, "look");
    readRequired(j, "id", preset.id);
    readRequired(j, "name", preset.name);
    readRequired(j, "symbol", preset.symbol);
    readRequired(j, "filters", preset.filters);
}

}  // namespace qm
