#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// What the client reads of a DESCRIBE answer's session description: the video section's
// control value and its H.264 parameter sets. For several video sections the later wins.
struct SessionDescription {
    std::string control;  // empty without a video section or control line
    std::optional<std::vector<std::uint8_t>> sps;
    std::optional<std::vector<std::uint8_t>> pps;

    static SessionDescription parse(std::string_view body);
};

// The URL that SETUP goes to, from the base URL and the video section's control value.
std::string setupURL(const std::string& baseURL, const std::string& control);

// Strict standard base64 (RFC 4648 alphabet, padded); nullopt for anything else.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

}  // namespace qm
