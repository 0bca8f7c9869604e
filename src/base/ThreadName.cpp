#include "base/ThreadName.h"

#include <cctype>
#include <vector>

namespace qm {

namespace {

constexpr std::size_t kLongestName = 15;  // what the kernel keeps of a thread's name
constexpr std::string_view kProduct = "Quillmarrow.";

// "ReplayBuffer" -> {"Replay", "Buffer"}; "NDIRecv" -> {"NDIRecv"}: a word starts at an upper-case
// letter that follows a lower-case one.
std::vector<std::string> words(std::string_view part) {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const bool starts = i == 0 || (std::isupper(static_cast<unsigned char>(part[i])) &&
                                       std::islower(static_cast<unsigned char>(part[i - 1])));
        if (starts) result.emplace_back();
        result.back() += part[i];
    }
    return result;
}

std::string joined(const std::vector<std::vector<std::string>>& parts) {
    std::string name;
    for (const auto& part : parts) {
        if (!name.empty()) name += '.';
        for (const auto& word : part) name += word;
    }
    return name;
}

// Leaves out words of the first part, from its end or from its start, until the name fits.
std::string shortened(std::vector<std::vector<std::string>> parts, bool fromTheEnd) {
    auto& first = parts.front();
    while (joined(parts).size() > kLongestName && first.size() > 1)
        first.erase(fromTheEnd ? first.end() - 1 : first.begin());
    return joined(parts);
}

}  // namespace

std::string threadNameFor(std::string_view label) {
    if (label.starts_with(kProduct)) label.remove_prefix(kProduct.size());
    if (label.size() <= kLongestName) return std::string(label);
    std::vector<std::vector<std::string>> parts;
    for (std::size_t start = 0;;) {
        const auto dot = label.find('.', start);
        parts.push_back(words(label.substr(start, dot - start)));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    for (const bool fromTheEnd : {true, false}) {
        const auto name = shortened(parts, fromTheEnd);
        if (name.size() <= kLongestName) return name;
    }
    return std::string(label.substr(0, kLongestName));
}

}  // namespace qm
