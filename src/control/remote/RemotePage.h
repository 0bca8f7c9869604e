#pragma once

#include <string>
#include <string_view>

namespace qm {

// The remote control page: one self-contained document that connects to the WebSocket on
// `webSocketPort` of the host it was loaded from, authorises with `token` and mirrors the deck.
// Both values enter the script as JSON literals.
std::string remotePageHTML(int webSocketPort, std::string_view token);

// The body of the refusal, 83 bytes.
inline constexpr std::string_view kRemoteForbiddenBody =
    "<h1>403</h1><p>Open the exact URL shown in Quillmarrow \u2192 Settings \u2192 Remote.</p>";

}  // namespace qm
