#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm {

// One text message read from the camera. Header names are lower-cased; for a repeated name
// the last line wins.
struct RTSPResponse {
    std::int64_t status = 0;  // 0 when the status line cannot be read
    std::map<std::string, std::string> headers;
    std::vector<std::uint8_t> body;

    const std::string* header(const std::string& lowerCaseName) const {
        auto found = headers.find(lowerCaseName);
        return found == headers.end() ? nullptr : &found->second;
    }
};

}  // namespace qm
