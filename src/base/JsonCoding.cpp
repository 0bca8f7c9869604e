/*
 * Encodes floats and enumeration cases, and throws `JsonDecodeError` when a value lacks the
 * expected shape. Both `decodeKeyed` forms return a reference into the document passed in, which
 * must outlive the payload.
 */
#include "base/JsonCoding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qm {

Json floatJson(float value) {
    // Infinities and NaN have no decimal text to shorten; the library dumps them as null.
    if (!std::isfinite(value)) return Json(static_cast<double>(value));
    char text[32];
    // Without a precision, `to_chars` gives the shortest text that reads back as the same float.
    // Parsing it as a double makes 0.35f the double nearest 0.35, which dumps as 0.35.
    auto result = std::to_chars(std::begin(text), std::end(text), value);
    *result.ptr = '\0';
    return Json(std::strtod(text, nullptr));
}

Json encodeKeyed(std::string_view caseName, Json payload) {
    Json j = Json::object();
    j[std::string(caseName)] = std::move(payload);
    return j;
}

std::pair<std::string, const Json&> decodeKeyed(const Json& j) {
    if (!j.is_object() || j.size() != 1)
        throw JsonDecodeError(std::string(kInvalidKeyCountMessage));
    auto it = j.begin();
    return {it.key(), it.value()};
}

std::pair<std::string, const Json&> decodeKeyed(const Json& j,
                                                std::span<const std::string_view> caseNames) {
    if (!j.is_object()) throw JsonDecodeError(std::string(kInvalidKeyCountMessage));
    const Json* payload = nullptr;
    std::string name;
    for (const auto caseName : caseNames) {
        auto found = j.find(caseName);
        if (found == j.end()) continue;
        // With the names "a" and "b", {"a": {}, "x": 1} decodes as "a", but an object holding both
        // "a" and "b" fails.
        if (payload) throw JsonDecodeError(std::string(kInvalidKeyCountMessage));
        payload = &*found;
        name = caseName;
    }
    if (!payload) throw JsonDecodeError(std::string(kInvalidKeyCountMessage));
    return {std::move(name), *payload};
}

void requireObject(const Json& j, std::string_view what) {
    if (!j.is_object()) throw JsonDecodeError("Expected an object for " + std::string(what) + ".");
}

}  // namespace qm
