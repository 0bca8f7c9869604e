/*
 * Turns an overlay's text values into JavaScript literals and puts them in one call to the page.
 * overlayConfigScript walks the schema, picks the value for a key and formats it by type: number
 * through overlayNumberText, bool through isOn, anything else as a quoted string. Text that does
 * not read as a number or as true becomes 0.0 or false instead of an error.
 */
#include "sources/OverlayConfigScript.h"

#include <locale.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qm {

namespace {

// The C locale keeps the decimal separator a dot whatever the process locale is. strtod_l skips
// leading spaces and stops at the first character it cannot use, so both ends are checked: " 5"
// and "5px" give 0.0, as does "1e999", which overflows to infinity.
double cLocaleNumber(const std::string& text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return 0.0;
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, cLocale);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return 0.0;
    return value;
}

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                // Where char is signed, a UTF-8 byte such as 0xC3 is negative and without the cast
                // would count as a control character.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

bool isOn(std::string value) {
    for (auto& c : value) c = char(std::tolower(static_cast<unsigned char>(c)));
    return value == "1" || value == "true";
}

}  // namespace

std::string overlayNumberText(const std::string& value) {
    const double number = cLocaleNumber(value);
    if (number == 0) return "0.0";
    std::array<char, 64> text{};
    const double magnitude = std::fabs(number);
    // Fixed form is kept to magnitudes whose digits fit the 64 characters; 1e300 would need 301.
    if (magnitude >= 1e16 || magnitude < 1e-4) {
        auto [end, ec] =
            std::to_chars(text.begin(), text.end(), number, std::chars_format::scientific);
        return std::string(text.begin(), end);
    }
    auto [end, ec] = std::to_chars(text.begin(), text.end(), number, std::chars_format::fixed);
    std::string fixed(text.begin(), end);
    if (fixed.find('.') == std::string::npos) fixed += ".0";
    return fixed;
}

std::string overlayConfigScript(const std::vector<OverlayParam>& schema,
                                const std::map<std::string, std::string>& config) {
    std::string object = "{";
    bool first = true;
    for (const auto& param : schema) {
        const auto set = config.find(param.key);
        // A key set to an empty text still counts as set: a number then becomes 0.0, not its
        // default.
        const std::string& value = set != config.end() ? set->second : param.defaultValue;
        if (!first) object += ",";
        first = false;
        object += jsonString(param.key) + ":";
        if (param.type == "number") {
            object += overlayNumberText(value);
        } else if (param.type == "bool") {
            object += isOn(value) ? "true" : "false";
        } else {
            object += jsonString(value);
        }
    }
    object += "}";
    // The && makes the script do nothing on a page that has not defined the function.
    return "window.applyQuillmarrowConfig && window.applyQuillmarrowConfig(" + object + ");";
}

}  // namespace qm
