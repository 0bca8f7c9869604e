/*
 * Separates the secrets of a stream URL from the part that is stored, and puts them back.
 * splitRTSPPassword first lifts credential pairs out of the query, then cuts the password out of
 * the user information. withRTSPCredentials restores both and percent-encodes the user
 * information, while withRTSPPassword only inserts the password as given. They rely on partsOf,
 * whose results are offsets into the text it was passed, so a URL must be measured again once it
 * has changed.
 */
#include "app/RTSPCredentials.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace qm {

namespace {
// Keep these in lower case: isCredentialPair lowers only the name found in the URL.
constexpr std::array<std::string_view, 3> kCredentialKeys{"user", "password", "pwd"};

bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ||
           c == '~';
}

// Where a query of "name=value" pairs begins: a "?" directly followed by a name and "=". A lone
// "?" (one typed inside a password) does not begin one.
std::size_t pairQueryBegin(std::string_view url, std::size_t from) {
    for (auto mark = url.find('?', from); mark != std::string_view::npos;
         mark = url.find('?', mark + 1)) {
        auto end = mark + 1;
        while (end < url.size() && isNameCharacter(url[end])) ++end;
        // The name needs at least one character: "?channel=1" begins a query, "?=1" does not.
        if (end > mark + 1 && end < url.size() && url[end] == '=') return mark;
    }
    return std::string_view::npos;
}

struct Parts {
    std::size_t authority = std::string_view::npos;  // just after "://"
    std::size_t at = std::string_view::npos;         // the "@" ending the user information
    std::size_t hostEnd = std::string_view::npos;    // the first "/", "?" or "#" after the host
};

// Without "://" every offset stays npos; with it hostEnd is always set, at the latest to the
// length of the URL.
Parts partsOf(std::string_view url) {
    Parts parts;
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return parts;
    parts.authority = scheme + 3;
    // Stops the search before the query, so an "@" in a query value is not taken for the end of
    // the user information. Up to there the last "@" counts, which lets a password hold "@", "/"
    // or a lone "?".
    const auto limit = std::min(pairQueryBegin(url, parts.authority), url.size());
    if (const auto at = url.substr(0, limit).rfind('@');
        at != std::string_view::npos && at >= parts.authority)
        parts.at = at;
    const auto host = parts.at == std::string_view::npos ? parts.authority : parts.at + 1;
    parts.hostEnd = std::min(url.find_first_of("/?#", host), url.size());
    return parts;
}

bool isCredentialPair(std::string_view pair) {
    const auto name = pair.substr(0, pair.find('='));
    return pair.find('=') != std::string_view::npos &&
           std::any_of(kCredentialKeys.begin(), kCredentialKeys.end(), [&](std::string_view key) {
               // Whole names are compared: "PWD=x" matches, "username=x" does not.
               return std::equal(
                   name.begin(), name.end(), key.begin(), key.end(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
           });
}

std::string joined(const std::vector<std::string_view>& pairs) {
    std::string text;
    for (const auto pair : pairs) {
        if (!text.empty()) text += '&';
        text += pair;
    }
    return text;
}

// Moves the credential pairs of the query of `url` into `taken`.
std::string withoutQueryCredentials(std::string_view url, std::string& taken) {
    const auto parts = partsOf(url);
    if (parts.hostEnd == std::string_view::npos) return std::string(url);
    const auto mark = url.find('?', parts.hostEnd);
    if (mark == std::string_view::npos) return std::string(url);
    const auto fragment = std::min(url.find('#', mark), url.size());
    std::vector<std::string_view> kept, secret;
    const auto query = url.substr(mark + 1, fragment - mark - 1);
    // The "<=" also visits the empty piece after a final "&", so a kept "a=1&" is joined again
    // with its "&".
    for (std::size_t begin = 0; begin <= query.size();) {
        const auto end = std::min(query.find('&', begin), query.size());
        const auto pair = query.substr(begin, end - begin);
        (isCredentialPair(pair) ? secret : kept).push_back(pair);
        begin = end + 1;
    }
    if (secret.empty()) return std::string(url);
    taken = joined(secret);
    std::string stored(url.substr(0, mark));
    // From "user=a&channel=1" the stored URL keeps "?channel=1" and `taken` gets "user=a"; when no
    // pair is left, the "?" goes too.
    if (!kept.empty()) stored += "?" + joined(kept);
    stored += url.substr(fragment);
    return stored;
}

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)); }

// Percent-encodes what may not stand as typed in user information; "%" with two hex digits
// is kept as the escape it already is.
std::string encodedUserInfo(std::string_view text, bool keepColon) {
    static constexpr std::string_view kAllowed = "-._~!$&'()*+,;=";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        const bool escape =
            c == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]);
        // Bytes from 0x80 up are encoded whatever the locale calls a letter: C3 A9 becomes
        // "%C3%A9". After a kept "%", its two hex digits pass as ordinary letters or digits.
        if ((byte < 0x80 && std::isalnum(byte)) || kAllowed.find(c) != std::string_view::npos ||
            (keepColon && c == ':') || escape) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}
}  // namespace

RTSPCredentials splitRTSPPassword(std::string_view url) {
    RTSPCredentials result;
    const auto withoutQuery = withoutQueryCredentials(url, result.queryCredentials);
    const std::string_view rest = withoutQuery;
    const auto parts = partsOf(rest);
    result.storedURL = std::string(rest);
    if (parts.at == std::string_view::npos) return result;
    // The first colon separates, so "cam:a:b" gives the name "cam" and the password "a:b".
    const auto colon = rest.substr(parts.authority, parts.at - parts.authority).find(':');
    if (colon == std::string_view::npos) return result;
    const auto passwordBegin = parts.authority + colon + 1;
    result.storedURL = std::string(rest.substr(0, passwordBegin - 1));
    // Resumes at the "@", so the stored URL loses the colon together with the password but keeps
    // the mark where it goes back in.
    result.storedURL += rest.substr(parts.at);
    result.password = std::string(rest.substr(passwordBegin, parts.at - passwordBegin));
    return result;
}

std::string withRTSPPassword(std::string_view storedURL, std::string_view password) {
    const auto at = partsOf(storedURL).at;
    // The "@" marks where the password belongs; without one, or with an empty password, the URL
    // comes back unchanged.
    if (password.empty() || at == std::string_view::npos) return std::string(storedURL);
    std::string url(storedURL.substr(0, at));
    url += ':';
    url += password;
    url += storedURL.substr(at);
    return url;
}

std::string withRTSPCredentials(std::string_view storedURL, const RTSPCredentials& secrets) {
    std::string url(storedURL);
    if (const auto parts = partsOf(storedURL); parts.at != std::string_view::npos) {
        url = storedURL.substr(0, parts.authority);
        // A colon in the name is encoded, since it would read as the separator; one in the
        // password may stay. An "@" in either becomes "%40", leaving only the real one.
        url +=
            encodedUserInfo(storedURL.substr(parts.authority, parts.at - parts.authority), false);
        if (!secrets.password.empty()) url += ":" + encodedUserInfo(secrets.password, true);
        url += storedURL.substr(parts.at);
    }
    if (secrets.queryCredentials.empty()) return url;
    // Measured on the new text, because encoding and the password have moved the host.
    const auto hostEnd = partsOf(url).hostEnd;
    if (hostEnd == std::string_view::npos) return url;
    const auto fragment = std::min(url.find('#', hostEnd), url.size());
    // A missing "?" gives npos, and one inside the fragment lies beyond it, so neither counts as a
    // query. "/live?channel=1#t" with "user=a" becomes "/live?channel=1&user=a#t".
    const bool hasQuery = url.find('?', hostEnd) < fragment;
    url.insert(fragment, (hasQuery ? "&" : "?") + secrets.queryCredentials);
    return url;
}

}  // namespace qm
