#pragma once

#include <string>
#include <string_view>

namespace qm {

// An RTSP camera URL split into what may be stored and shown (the user name stays) and the
// secrets, which live only in the keychain: the password of the user information and the
// credential pairs of the query ("user=", "password=", "pwd=").
struct RTSPCredentials {
    std::string storedURL;
    std::string password;          // empty when the URL has none
    std::string queryCredentials;  // the pairs taken out, joined by "&", as typed
};

inline constexpr std::string_view kRTSPPasswordService = "com.fenwright.Quillmarrow.RTSP";
inline constexpr std::string_view kRTSPQueryCredentialsService =
    "com.fenwright.Quillmarrow.RTSP.query";

// Leaves the rest of `url` as typed, letter case included. The user information ends at the
// last "@" before the host, so a password may hold "/", "?", "#" and "@".
RTSPCredentials splitRTSPPassword(std::string_view url);
// `storedURL` with `password` put back into its user information as typed.
std::string withRTSPPassword(std::string_view storedURL, std::string_view password);
// The URL a camera client is given: `storedURL` with the secrets put back, the user information
// percent-encoded where a URL parser would otherwise split it elsewhere.
std::string withRTSPCredentials(std::string_view storedURL, const RTSPCredentials& secrets);

}  // namespace qm
