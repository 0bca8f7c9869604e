/*
 * Converts library sounds to and from JSON, with one name table serving both directions of the
 * category. Decoding is strict about the identifying keys but falls back on the category, and
 * reports that fallback so the caller can preserve the original file.
 */
#include "media/SFXItem.h"

namespace qm {
namespace {

constexpr EnumTable<SFXCategory, 3> kCategoryNames = {{{SFXCategory::effect, "effect"},
                                                       {SFXCategory::voice, "voice"},
                                                       {SFXCategory::music, "music"}}};

}  // namespace

std::string_view rawValue(SFXCategory category) { return enumToString(kCategoryNames, category); }

std::optional<SFXCategory> sfxCategoryFromRawValue(std::string_view text) {
    return enumFromString(kCategoryNames, text);
}

OrderedJson encodeSFXItem(const SFXItem& item) {
    OrderedJson j = OrderedJson::object();
    j["id"] = item.id.toString();
    j["name"] = item.name;
    j["fileName"] = item.fileName;
    j["builtin"] = item.builtin;
    j["category"] = rawValue(item.category);
    return j;
}

DecodedSFXItem decodeSFXItem(const Json& j) {
    requireObject(j, "a sound");
    DecodedSFXItem decoded;
    SFXItem& item = decoded.item;
    readRequired(j, "id", item.id);
    readRequired(j, "name", item.name);
    readRequired(j, "fileName", item.fileName);
    readRequired(j, "builtin", item.builtin);
    auto category = j.find("category");
    std::optional<SFXCategory> known;
    if (category != j.end() && category->is_string())
        known = sfxCategoryFromRawValue(category->get_ref<const std::string&>());
    item.category = known.value_or(SFXCategory::effect);
    // Tells a lost value from an absent one: "category": "other" or a number gives effect and
    // true, while a missing or null key gives effect and false.
    decoded.categoryReplaced = category != j.end() && !category->is_null() && !known;
    return decoded;
}

}  // namespace qm
