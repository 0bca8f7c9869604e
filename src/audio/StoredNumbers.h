#pragma once

#include <string>
#include <string_view>

#include "base/JsonCoding.h"

namespace qm {

// A required number of a stored record; a Boolean or text in its place fails the record.
inline float requiredFloat(const Json& j, std::string_view key) {
    const auto found = j.find(key);
    if (found == j.end() || !found->is_number()) {
        throw JsonDecodeError("Missing required key '" + std::string(key) + "'.");
    }
    return found->get<float>();
}

}  // namespace qm
