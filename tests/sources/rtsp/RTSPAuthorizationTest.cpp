/*
 * Checks how an RTSP server's challenge and a user's credentials become Authorization header
 * values. configureAuthorization picks the scheme once and returns a function that is then called
 * with the method and URI of each request. Basic ignores both arguments, while Digest hashes them
 * into its response. The tests compare with fixed values worked out elsewhere, or with
 * digestAuthorization called directly.
 */
#include <gtest/gtest.h>

#include "sources/rtsp/RTSPAuthorization.h"

namespace qm {
namespace {

// Computed outside the code with md5sum:
//   HA1 = md5("admin:cam realm:s3cret"), HA2 = md5("DESCRIBE:rtsp://127.0.0.1:8554/cam"),
//   response = md5(HA1 ":nonce-42:" HA2).
constexpr const char* kExpectedDigest =
    "Digest username=\"admin\", realm=\"cam realm\", nonce=\"nonce-42\", "
    "uri=\"rtsp://127.0.0.1:8554/cam\", response=\"90c94bdd6145ee27f611d3663da3c403\"";

TEST(RTSPAuthorizationTest, Md5HexMatchesTheStandardDigest) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // This is the HA1 part of the expected digest above, so a failure here points to the hash
    // rather than to the layout of the header.
    EXPECT_EQ(md5Hex("admin:cam realm:s3cret"), "5d2ca30b8a13f95b302c0a6822e8e5ba");
}

TEST(RTSPAuthorizationTest, BasicChallengesAndUnknownSchemesGiveTheSameTokenForEveryRequest) {
    // The scheme word may stand alone or in lower case, and an unknown or empty challenge falls
    // back to Basic. The token is the Base64 form of user and password joined by a colon, so it is
    // the same for both requests.
    for (const char* challenge : {"Basic realm=\"IP Camera\"", "basic", "Negotiate abc", ""}) {
        SCOPED_TRACE(challenge);
        const auto authorize = configureAuthorization(challenge, "admin", "s3cret");
        EXPECT_EQ(authorize("DESCRIBE", "rtsp://a/1"), "Basic YWRtaW46czNjcmV0");
        EXPECT_EQ(authorize("PLAY", "rtsp://b/2"), "Basic YWRtaW46czNjcmV0");
    }
}

TEST(RTSPAuthorizationTest, DigestChallengesInAnyFormGiveTheSameHeader) {
    // The forms vary the scheme's case, the order, spacing and quoting of parameters, and add ones
    // that are not used. In the last one names match in any case and a later value replaces an
    // earlier one, so REALM wins over realm, while an entry without a name or without a value is
    // skipped. An offered qop does not change the response.
    const char* challenges[] = {
        "Digest realm=\"cam realm\", nonce=\"nonce-42\"",
        "DIGEST realm=\"cam realm\",nonce=\"nonce-42\"",
        "digest nonce=\"nonce-42\", realm=\"cam realm\"",
        "Digest nonce=nonce-42,realm=\"cam realm\",stale=FALSE",
        "Digest realm=\"cam realm\", qop=\"auth,auth-int\", nonce=\"nonce-42\", opaque=\"5ccc\"",
        "Digest realm=\"other\", REALM=\"cam realm\", nonce=\"nonce-42\", =ignored, flag",
    };
    for (const char* challenge : challenges) {
        SCOPED_TRACE(challenge);
        const auto parsed = parseDigestChallenge(challenge);
        EXPECT_EQ(parsed.realm, "cam realm");
        EXPECT_EQ(parsed.nonce, "nonce-42");
        const auto authorize = configureAuthorization(challenge, "admin", "s3cret");
        EXPECT_EQ(authorize("DESCRIBE", "rtsp://127.0.0.1:8554/cam"), kExpectedDigest);
    }
}

TEST(RTSPAuthorizationTest, DigestFollowsEachRequestsMethodAndUri) {
    const auto authorize =
        configureAuthorization("Digest realm=\"r\", nonce=\"n\"", "admin", "s3cret");
    const std::string setup = authorize("SETUP", "rtsp://cam/stream/trackID=1");
    // The arguments run method, URI, user, realm, password, nonce. All are strings, so a swapped
    // pair would compile and only show up as a different response.
    EXPECT_EQ(setup, digestAuthorization("SETUP", "rtsp://cam/stream/trackID=1", "admin", "r",
                                         "s3cret", "n"));
    EXPECT_NE(setup.find("uri=\"rtsp://cam/stream/trackID=1\""), std::string::npos);
    EXPECT_NE(authorize("PLAY", "rtsp://cam/stream"), setup);
}

TEST(RTSPAuthorizationTest, ADigestChallengeWithoutRealmOrNonceUsesEmptyValues) {
    // The list includes a scheme with nothing behind it and a text shorter than the scheme word,
    // so the parser must not assume that parameters follow.
    for (const char* challenge : {"Digest", "Digest ", "digest algorithm=MD5", "Dig"}) {
        SCOPED_TRACE(challenge);
        const auto parsed = parseDigestChallenge(challenge);
        EXPECT_EQ(parsed.realm, "");
        EXPECT_EQ(parsed.nonce, "");
    }
    const auto authorize = configureAuthorization("Digest", "u", "p");
    // The scheme alone is enough to select Digest: the result is a Digest header with empty realm
    // and nonce, not the Basic fallback.
    EXPECT_EQ(authorize("OPTIONS", "rtsp://x"),
              digestAuthorization("OPTIONS", "rtsp://x", "u", "", "p", ""));
}

}  // namespace
}  // namespace qm
