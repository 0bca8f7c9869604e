#pragma once

#include <string>
#include <string_view>

namespace qm {

// An RTSP camera URL split into what may be stored and shown (the user name stays) and the
// password, which lives only in the keychain.
struct RTSPCredentials {
    std::string storedURL;
    std::string password;  // empty when the URL has none
};

inline constexpr std::string_view kRTSPPasswordService = "com.fenwright.Quillmarrow.RTSP";

// Leaves the rest of `url` as typed, letter case included.
RTSPCredentials splitRTSPPassword(std::string_view url);
// `storedURL` with `password` put back into its user information.
std::string withRTSPPassword(std::string_view storedURL, std::string_view password);

}  // namespace qm
