#pragma once

#include <string>
#include <string_view>

namespace qm {

// The remote control's access token: 128 random bits from the system's secure generator, as 22
// base64url characters.
std::string makeRemoteToken();

// Only a token of that form is accepted; with any other token the server authorises nothing.
bool isAcceptableRemoteToken(std::string_view token);

// Compares in time that depends only on the lengths, so a guess learns nothing from timing.
bool remoteTokensEqual(std::string_view presented, std::string_view token);

}  // namespace qm
