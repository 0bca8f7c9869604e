// A camera URL as the operator typed it. A URL that gives a host never carries a control
// character into a request line or a header.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "sources/rtsp/RTSPUrl.h"

namespace {

bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto url = qm::RTSPUrl::parse({reinterpret_cast<const char*>(data), size});
    if (!url.host.empty() &&
        (hasControlCharacter(url.requestURL) || hasControlCharacter(url.username.value_or("")) ||
         hasControlCharacter(url.password.value_or("")))) {
        std::abort();
    }
    return 0;
}
