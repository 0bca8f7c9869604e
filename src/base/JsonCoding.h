#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qm {

using Json = nlohmann::json;

// A stored value that does not decode. Stores catch it at their boundary and log it.
struct JsonDecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kInvalidKeyCountMessage =
    "Invalid number of keys found, expected one.";

// 32-bit floats are written in their shortest text (0.35, not 0.3499999940395355).
Json floatJson(float value);

// Enumerations with payloads: {"caseName": {"_0": a, "_1": b}}; a case without payload holds {}.
Json encodeKeyed(std::string_view caseName, Json payload = Json::object());
// Returns the case name and its payload; zero or several keys fail with kInvalidKeyCountMessage.
std::pair<std::string, const Json&> decodeKeyed(const Json& j);
// As above, but only members named in `caseNames` count; any other member is ignored.
std::pair<std::string, const Json&> decodeKeyed(const Json& j,
                                                std::span<const std::string_view> caseNames);

void requireObject(const Json& j, std::string_view what);

// Lenient field: a missing or null key leaves `out` as it is (its default); a present value of the
// wrong shape fails the record.
template <class T>
void readLenient(const Json& j, std::string_view key, T& out) {
    auto found = j.find(key);
    if (found == j.end() || found->is_null()) return;
    // The JSON library would read `true` as the number 1.
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        if (!found->is_number())
            throw JsonDecodeError("Invalid value for key '" + std::string(key) + "': not a number");
    }
    try {
        found->get_to(out);
    } catch (const nlohmann::json::exception& e) {
        throw JsonDecodeError("Invalid value for key '" + std::string(key) + "': " + e.what());
    } catch (const JsonDecodeError& e) {
        throw JsonDecodeError("Invalid value for key '" + std::string(key) + "': " + e.what());
    }
}

template <class T>
void readLenient(const Json& j, std::string_view key, std::optional<T>& out) {
    auto found = j.find(key);
    if (found == j.end() || found->is_null()) return;
    T value{};
    readLenient(j, key, value);
    out = std::move(value);
}

// The member under `key`; a missing or null member fails the record.
inline const Json& requiredMember(const Json& j, std::string_view key) {
    auto found = j.find(key);
    if (found == j.end() || found->is_null()) {
        throw JsonDecodeError("Missing required key '" + std::string(key) + "'.");
    }
    return *found;
}

// Required field: missing or null fails the record, as does a malformed value.
template <class T>
void readRequired(const Json& j, std::string_view key, T& out) {
    requiredMember(j, key);
    readLenient(j, key, out);
}

template <class T>
T required(const Json& j, std::string_view key) {
    T value{};
    readRequired(j, key, value);
    return value;
}

// A JSON integer within T's range. nlohmann's own conversion truncates 1.5 to 1 and wraps -1 into
// a huge unsigned value; this fails instead.
template <class T>
T integerFromJson(const Json& j, std::string_view key) {
    using Limits = std::numeric_limits<T>;
    bool fits = false;
    if (j.is_number_unsigned()) {
        fits = j.get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max());
    } else if (j.is_number_integer()) {
        const auto value = j.get<std::int64_t>();
        fits = value >= static_cast<std::int64_t>(Limits::min()) &&
               (value < 0 ||
                static_cast<std::uint64_t>(value) <= static_cast<std::uint64_t>(Limits::max()));
    }
    if (!fits) {
        throw JsonDecodeError("Invalid value for key '" + std::string(key) + "': expected an " +
                              "integer from " + std::to_string(Limits::min()) + " to " +
                              std::to_string(Limits::max()) + ", found " + j.dump() + ".");
    }
    return j.get<T>();
}

// Integer fields, read with `integerFromJson`; missing or null as for `readLenient`.
template <class T>
void readInteger(const Json& j, std::string_view key, std::optional<T>& out) {
    auto found = j.find(key);
    if (found == j.end() || found->is_null()) return;
    out = integerFromJson<T>(*found, key);
}

template <class T>
T requiredInteger(const Json& j, std::string_view key) {
    return integerFromJson<T>(requiredMember(j, key), key);
}

// String-valued enumerations: a table of (value, raw string) pairs.
template <class E, std::size_t N>
using EnumTable = std::array<std::pair<E, std::string_view>, N>;

template <class E, std::size_t N>
std::string_view enumToString(const EnumTable<E, N>& table, E value) {
    for (const auto& [e, name] : table)
        if (e == value) return name;
    return table.front().second;
}

template <class E, std::size_t N>
std::optional<E> enumFromString(const EnumTable<E, N>& table, std::string_view text) {
    for (const auto& [e, name] : table)
        if (name == text) return e;
    return std::nullopt;
}

// Decodes a raw-string enumeration; an unknown string fails.
template <class E, std::size_t N>
E enumFromJson(const EnumTable<E, N>& table, const Json& j, std::string_view typeName) {
    if (!j.is_string())
        throw JsonDecodeError("Expected a string for " + std::string(typeName) + ".");
    auto value = enumFromString(table, j.get_ref<const std::string&>());
    if (!value) {
        throw JsonDecodeError("Cannot initialize " + std::string(typeName) +
                              " from invalid value " + j.get<std::string>());
    }
    return *value;
}

// A required raw-string enumeration under `key`: missing or unknown fails.
template <class E, std::size_t N>
E requiredEnum(const Json& j, std::string_view key, const EnumTable<E, N>& table,
               std::string_view typeName) {
    return enumFromJson(table, requiredMember(j, key), typeName);
}

}  // namespace qm
