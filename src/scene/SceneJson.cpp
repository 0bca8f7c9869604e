/*
 * Reads numbers out of JSON records, throwing JsonDecodeError with the key's name when a value has
 * the wrong type. The lenient readers return before writing when there is nothing to read. The
 * required ones check for the member first, then share the same lookup, so both apply one type
 * test.
 */
#include "scene/SceneJson.h"

#include <cmath>
#include <limits>
#include <string>

namespace qm {

std::int64_t integerFromJson(const Json& j, std::string_view key) {
    if (j.is_number_integer()) return j.get<std::int64_t>();
    if (j.is_number_float()) {
        const double value = j.get<double>();
        constexpr double kLimit = 9223372036854775808.0;  // 2^63
        // The upper bound is exclusive because 2^63 is exact as a double but one past the largest
        // int64, and casting it would be undefined. NaN fails the trunc comparison since it is
        // unequal to itself; infinity passes that and fails the range.
        if (std::trunc(value) == value && value >= -kLimit && value < kLimit) {
            return static_cast<std::int64_t>(value);
        }
    }
    throw JsonDecodeError("Expected an integer for key '" + std::string(key) + "'.");
}

void readLenientInteger(const Json& j, std::string_view key, std::int64_t& out) {
    auto found = j.find(key);
    if (found == j.end() || found->is_null()) return;
    out = integerFromJson(*found, key);
}

namespace {
// The number under `key`, or null when the key is missing or null; any other value fails.
const Json* findNumber(const Json& j, std::string_view key) {
    auto found = j.find(key);
    if (found == j.end() || found->is_null()) return nullptr;
    if (!found->is_number()) {
        throw JsonDecodeError("Expected a number for key '" + std::string(key) + "'.");
    }
    return &*found;
}

const Json& requiredNumber(const Json& j, std::string_view key) {
    requiredMember(j, key);
    return *findNumber(j, key);
}
}  // namespace

void readLenientFloat(const Json& j, std::string_view key, float& out) {
    if (const Json* number = findNumber(j, key)) out = number->get<float>();
}

void readRequiredFloat(const Json& j, std::string_view key, float& out) {
    out = requiredNumber(j, key).get<float>();
}

void readRequiredDouble(const Json& j, std::string_view key, double& out) {
    out = requiredNumber(j, key).get<double>();
}

}  // namespace qm
