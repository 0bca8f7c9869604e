/*
 * Works left to right on a copy of the text, replacing each match in place.
 */
#include "outputs/StreamKeyFilter.h"

namespace qm {

std::string withoutStreamKey(std::string_view text, std::string_view key) {
    constexpr std::string_view kBandwidthSuffix = "?bandwidthtest=true";
    constexpr std::string_view kPlaceholder = "<key>";
    std::string result(text);
    // An empty key matches at every position, so the loop would insert placeholders without end.
    if (key.empty()) return result;
    for (auto at = result.find(key); at != std::string::npos; at = result.find(key, at)) {
        auto length = key.size();
        if (std::string_view(result).substr(at + length, kBandwidthSuffix.size()) ==
            kBandwidthSuffix) {
            length += kBandwidthSuffix.size();
        }
        result.replace(at, length, kPlaceholder);
        // Resuming after the placeholder keeps a key such as "key" from matching inside it
        // forever.
        at += kPlaceholder.size();
    }
    return result;
}

}  // namespace qm
