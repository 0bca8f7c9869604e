#include "base/Uuid.h"

#include <nlohmann/json.hpp>
#include <random>

#include "base/JsonCoding.h"

namespace qm {

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Uuid Uuid::generate() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    Uuid uuid;
    for (int half = 0; half < 2; ++half) {
        const std::uint64_t bits = engine();
        for (int i = 0; i < 8; ++i)
            uuid.bytes[half * 8 + i] = static_cast<std::uint8_t>(bits >> (i * 8));
    }
    uuid.bytes[6] = (uuid.bytes[6] & 0x0F) | 0x40;
    uuid.bytes[8] = (uuid.bytes[8] & 0x3F) | 0x80;
    return uuid;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        uuid.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return uuid;
}

std::string Uuid::toString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

bool Uuid::isNull() const {
    for (auto b : bytes)
        if (b != 0) return false;
    return true;
}

void to_json(nlohmann::json& j, const Uuid& uuid) { j = uuid.toString(); }

void from_json(const nlohmann::json& j, Uuid& uuid) {
    if (!j.is_string()) throw JsonDecodeError("Expected a UUID string.");
    auto parsed = Uuid::parse(j.get_ref<const std::string&>());
    if (!parsed) throw JsonDecodeError("Attempted to decode UUID from invalid UUID string.");
    uuid = *parsed;
}

}  // namespace qm

std::size_t std::hash<qm::Uuid>::operator()(const qm::Uuid& uuid) const noexcept {
    std::uint64_t a = 0, b = 0;
    for (int i = 0; i < 8; ++i) {
        a = (a << 8) | uuid.bytes[i];
        b = (b << 8) | uuid.bytes[i + 8];
    }
    return std::hash<std::uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ULL));
}
