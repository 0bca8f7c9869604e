#include "base/HexColor.h"

#include <cstdint>

namespace qm {
namespace {

// Characters, not bytes: UTF-8 continuation bytes do not start a character.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

std::optional<unsigned> hexDigit(char c) {
    if (c >= '0' && c <= '9') return unsigned(c - '0');
    if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
    return std::nullopt;
}

// Written by hand because the library parsers accept "0x", spaces and wrap negative numbers.
std::optional<std::uint32_t> parseHex(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        auto digit = hexDigit(c);
        if (!digit) return std::nullopt;
        value = value * 16 + *digit;
    }
    if (negative && value != 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint32_t> rgbFromHex(std::string_view text) {
    if (text.starts_with('#')) text.remove_prefix(1);
    if (characterCount(text) != 6) return std::nullopt;
    return parseHex(text);
}

}  // namespace qm
