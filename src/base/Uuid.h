#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// A 128-bit identifier, stored as its canonical upper-case hyphenated text.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    static Uuid generate();  // random (version 4)
    // Accepts the canonical 8-4-4-4-12 form in either case; anything else gives nullopt.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    bool isNull() const;
    auto operator<=>(const Uuid&) const = default;
};

void to_json(nlohmann::json& j, const Uuid& uuid);
void from_json(const nlohmann::json& j, Uuid& uuid);

}  // namespace qm

template <>
struct std::hash<qm::Uuid> {
    std::size_t operator()(const qm::Uuid& uuid) const noexcept;
};
