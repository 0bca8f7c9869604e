/*
 * Turns a server's challenge and a user's credentials into a function that yields the
 * Authorization value for each request. configureAuthorization picks the scheme. For Digest it
 * parses realm and nonce once and hashes anew on every call, because the method and URI are part
 * of the hash; for Basic it builds one fixed value.
 */
#include "sources/rtsp/RTSPAuthorization.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace qm {
namespace {

std::string lowerCased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

std::string_view trimSpacesAndQuotes(std::string_view text) {
    const auto first = text.find_first_not_of(" \"");
    // Text of nothing but spaces and quotes ends here, so the length below is computed from two
    // valid positions.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \"") - first + 1);
}

std::string basicToken(const std::string& username, const std::string& password) {
    const std::string pair = username + ":" + password;
    return QByteArray(pair.data(), qsizetype(pair.size())).toBase64().toStdString();
}

}  // namespace

std::string md5Hex(std::string_view text) {
    return QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())),
                                    QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

DigestChallenge parseDigestChallenge(std::string_view challenge) {
    // Drops the six letters of the scheme word; the space behind it goes when the first key is
    // trimmed. The min matters because remove_prefix past the end is undefined.
    challenge.remove_prefix(std::min<std::size_t>(6, challenge.size()));
    std::map<std::string, std::string> parameters;
    std::size_t at = 0;
    // The last piece sets at to size + 1, which ends the loop.
    while (at <= challenge.size()) {
        auto end = challenge.find(',', at);
        if (end == std::string_view::npos) end = challenge.size();
        const std::string_view piece = challenge.substr(at, end - at);
        at = end + 1;
        std::vector<std::string_view> parts;
        // Splits at the first equals sign only, so a nonce such as "abc==" keeps its padding.
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos) {
            if (!piece.empty()) parts.push_back(piece);
        } else {
            if (equals > 0) parts.push_back(piece.substr(0, equals));
            if (equals + 1 < piece.size()) parts.push_back(piece.substr(equals + 1));
        }
        // A piece without both a key and a value is skipped. When a key repeats, the later value
        // wins.
        if (parts.size() != 2) continue;
        parameters[lowerCased(trimSpacesAndQuotes(parts[0]))] =
            std::string(trimSpacesAndQuotes(parts[1]));
    }
    // operator[] creates an empty string for a missing key, so absent parameters need no check.
    return DigestChallenge{parameters["realm"], parameters["nonce"]};
}

std::string digestAuthorization(const std::string& method, const std::string& uri,
                                const std::string& username, const std::string& realm,
                                const std::string& password, const std::string& nonce) {
    const std::string ha1 = md5Hex(username + ":" + realm + ":" + password);
    const std::string ha2 = md5Hex(method + ":" + uri);
    const std::string response = md5Hex(ha1 + ":" + nonce + ":" + ha2);
    return "Digest username=\"" + username + "\", realm=\"" + realm + "\", nonce=\"" + nonce +
           "\", uri=\"" + uri + "\", response=\"" + response + "\"";
}

RTSPAuthorization configureAuthorization(std::string_view challenge, const std::string& username,
                                         const std::string& password) {
    // Only the test uses the lower-cased copy; the challenge is parsed as received, because the
    // case of realm and nonce counts in the hash.
    if (lowerCased(challenge).starts_with("digest")) {
        auto parsed = parseDigestChallenge(challenge);
        return [username, password, parsed](const std::string& method, const std::string& uri) {
            return digestAuthorization(method, uri, username, parsed.realm, password, parsed.nonce);
        };
    }
    // Computed once, since this value does not depend on the method or URI.
    return [value = "Basic " + basicToken(username, password)](
               const std::string&, const std::string&) { return value; };
}

}  // namespace qm
