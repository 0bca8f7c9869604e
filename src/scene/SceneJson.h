#pragma once

#include <cstdint>
#include <string_view>

#include "base/JsonCoding.h"

namespace qm {

// Integers in scene records are strict: 1.5 fails the record, 2.0 reads as 2.
std::int64_t integerFromJson(const Json& j, std::string_view key);

// A missing or null key leaves `out` as it is.
void readLenientInteger(const Json& j, std::string_view key, std::int64_t& out);

// 32-bit floats must be JSON numbers (the JSON library alone would read true as 1).
void readLenientFloat(const Json& j, std::string_view key, float& out);
void readRequiredFloat(const Json& j, std::string_view key, float& out);
// 64-bit floats likewise: the key must be present and hold a JSON number.
void readRequiredDouble(const Json& j, std::string_view key, double& out);

}  // namespace qm
