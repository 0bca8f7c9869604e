#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qm {

// Builds the Authorization header value of a request from its method and request URI.
using RTSPAuthorization =
    std::function<std::string(const std::string& method, const std::string& uri)>;

struct DigestChallenge {
    std::string realm;
    std::string nonce;
};

// Chooses Digest when the challenge starts with "digest" in any case, Basic otherwise; the
// result holds the credentials and the challenge's realm and nonce.
RTSPAuthorization configureAuthorization(std::string_view challenge, const std::string& username,
                                         const std::string& password);

// Realm and nonce of a Digest challenge (the scheme word included); empty when missing.
DigestChallenge parseDigestChallenge(std::string_view challenge);

// The Digest value without qop (the RFC 2069 form), MD5.
std::string digestAuthorization(const std::string& method, const std::string& uri,
                                const std::string& username, const std::string& realm,
                                const std::string& password, const std::string& nonce);

// The MD5 digest of the text's bytes as 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view text);

}  // namespace qm
