/*
 * Converts overlays and page parameters to and from JSON, and overlay ids to and from source ids.
 * nlohmann::json finds the to_json and from_json functions by argument type, also for the vectors
 * that OverlayStore reads and writes.
 */
#include "sources/OverlayItem.h"

namespace qm {

namespace {
constexpr std::string_view kOverlayPrefix = "overlay:";
}  // namespace

std::string overlaySourceID(const Uuid& overlayID) {
    return std::string(kOverlayPrefix) + overlayID.toString();
}

std::optional<Uuid> overlayIDOf(std::string_view sourceID) {
    if (!sourceID.starts_with(kOverlayPrefix)) return std::nullopt;
    return Uuid::parse(sourceID.substr(kOverlayPrefix.size()));
}

void to_json(nlohmann::json& j, const OverlayItem& item) {
    j = {{"id", item.id}, {"name", item.name}, {"fileName", item.fileName}};
}

void from_json(const nlohmann::json& j, OverlayItem& item) {
    // at throws on a missing key and get_to on a wrong type, so one bad entry fails the whole
    // list.
    j.at("id").get_to(item.id);
    j.at("name").get_to(item.name);
    j.at("fileName").get_to(item.fileName);
}

void to_json(nlohmann::json& j, const OverlayParam& param) {
    j = {{"key", param.key},
         {"label", param.label},
         {"type", param.type},
         {"default", param.defaultValue}};
}

void from_json(const nlohmann::json& j, OverlayParam& param) {
    // get_to on a string member refuses numbers and booleans, so "default": 5 fails the block.
    j.at("key").get_to(param.key);
    j.at("label").get_to(param.label);
    j.at("type").get_to(param.type);
    j.at("default").get_to(param.defaultValue);
}

}  // namespace qm
