#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// What the client takes from a camera URL. The user information is kept apart and never part
// of `requestURL`. A URL that cannot be used (unparsable, no host, a port outside 1..65535, or
// a control character in the decoded user, password or request URL) leaves `host` empty, so
// the client never connects.
struct RTSPUrl {
    std::string host;
    std::uint16_t port = 554;
    std::string requestURL;
    std::optional<std::string> username;
    std::optional<std::string> password;
    // Set when the URL was refused for its control characters (logged once by the client).
    bool refusedForControlCharacters = false;

    static RTSPUrl parse(std::string_view text);
};

}  // namespace qm
