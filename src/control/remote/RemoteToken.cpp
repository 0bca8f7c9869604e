/*
 * Makes access tokens, checks their form and compares them without stopping at the first
 * difference.
 */
#include "control/remote/RemoteToken.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cstdint>

namespace qm {

namespace {
constexpr std::size_t kTokenLength = 22;  // 128 bits in base64url, unpadded
}

std::string makeRemoteToken() {
    std::array<std::uint32_t, 4> bits{};
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    // Four 32-bit words are 16 bytes, which base64 turns into 24 characters; the last two are
    // padding, so 22 remain.
    const auto bytes = QByteArray(reinterpret_cast<const char*>(bits.data()), sizeof bits);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

bool isAcceptableRemoteToken(std::string_view token) {
    auto base64url = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    };
    return token.size() == kTokenLength && std::all_of(token.begin(), token.end(), base64url);
}

bool remoteTokensEqual(std::string_view presented, std::string_view token) {
    // Equal lengths also keep presented[i] in range.
    if (presented.size() != token.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // A differing bit stays set to the end: 'a' against 'b' gives 3, and later matches cannot
        // clear it.
        difference |= static_cast<unsigned char>(presented[i] ^ token[i]);
    }
    return difference == 0;
}

}  // namespace qm
