#pragma once

#include <string>

namespace qm {

// `text` without blanks and line breaks at either end.
inline std::string trimmedText(const std::string& text) {
    constexpr const char* blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace qm
