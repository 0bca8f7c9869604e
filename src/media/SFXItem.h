#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/JsonFile.h"
#include "base/Uuid.h"

namespace qm {

enum class SFXCategory { effect, voice, music };

std::string_view rawValue(SFXCategory category);
std::optional<SFXCategory> sfxCategoryFromRawValue(std::string_view text);

// One sound of the sound-effect library; its file is `fileName` inside the library folder.
struct SFXItem {
    Uuid id;
    std::string name;
    std::string fileName;
    bool builtin = false;
    SFXCategory category = SFXCategory::effect;

    bool operator==(const SFXItem&) const = default;
};

// Keys "id", "name", "fileName", "builtin", "category", in that order.
OrderedJson encodeSFXItem(const SFXItem& item);

struct DecodedSFXItem {
    SFXItem item;
    bool categoryReplaced = false;  // an unknown "category" value was read as effect
};

// The first four keys are required (JsonDecodeError otherwise); "category" is lenient.
DecodedSFXItem decodeSFXItem(const Json& j);

}  // namespace qm
