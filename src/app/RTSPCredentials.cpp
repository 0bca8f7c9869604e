#include "app/RTSPCredentials.h"

namespace qm {

namespace {
// Where the authority ("user:password@host:port") of `url` begins and ends; npos when the URL
// has no "://".
std::pair<std::size_t, std::size_t> authorityOf(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {std::string_view::npos, std::string_view::npos};
    const auto begin = scheme + 3;
    const auto end = std::min(url.find_first_of("/?#", begin), url.size());
    return {begin, end};
}

// The position of the '@' that ends the user information, or npos.
std::size_t userInfoEnd(std::string_view url) {
    const auto [begin, end] = authorityOf(url);
    if (begin == std::string_view::npos) return std::string_view::npos;
    const auto at = url.substr(begin, end - begin).rfind('@');
    return at == std::string_view::npos ? at : begin + at;
}
}  // namespace

RTSPCredentials splitRTSPPassword(std::string_view url) {
    const auto at = userInfoEnd(url);
    if (at == std::string_view::npos) return {std::string(url), {}};
    const auto begin = authorityOf(url).first;
    const auto colon = url.substr(begin, at - begin).find(':');
    if (colon == std::string_view::npos) return {std::string(url), {}};
    const auto passwordBegin = begin + colon + 1;
    std::string stored(url.substr(0, begin + colon));
    stored += url.substr(at);
    return {std::move(stored), std::string(url.substr(passwordBegin, at - passwordBegin))};
}

std::string withRTSPPassword(std::string_view storedURL, std::string_view password) {
    const auto at = userInfoEnd(storedURL);
    if (password.empty() || at == std::string_view::npos) return std::string(storedURL);
    std::string url(storedURL.substr(0, at));
    url += ':';
    url += password;
    url += storedURL.substr(at);
    return url;
}

}  // namespace qm
