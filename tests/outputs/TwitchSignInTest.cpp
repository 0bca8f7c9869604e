/*
 * Walks one Twitch sign-in from connectAccount to a stored token, and the ways it can end early.
 * The fixture's account opens an authorize address, which lands in `opened`, and listens on a
 * local port. The test then plays the browser by fetching the page and posting the answer to the
 * done address. The state sent out in the authorize address ties the two halves together, so each
 * test reads state() after connectAccount. Time comes from the fixture's queue, and the closing of
 * the listener is waited for with spinUntil.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QUrlQuery>

#include "TwitchSignInFixture.h"

namespace qm::test {
namespace {

TEST_F(TwitchSignInTest, TheBrowserBringsTheTokenBackWithTheState) {
    account->connectAccount();
    ASSERT_EQ(opened.size(), 1u);
    const QUrl authorize = opened[0];
    EXPECT_EQ(authorize.host(), "id.example.test");
    EXPECT_EQ(authorize.path(), "/oauth2/authorize");
    const QUrlQuery query(authorize);
    // The comparison is on the whole ordered list, so an extra, missing or reordered parameter
    // fails as well.
    const QStringList names = {"client_id", "redirect_uri", "response_type", "scope", "state"};
    QStringList sent;
    for (const auto& [name, value] : query.queryItems()) sent << name;
    EXPECT_EQ(sent, names);
    EXPECT_EQ(query.queryItemValue("client_id"), "my-client");
    EXPECT_EQ(query.queryItemValue("redirect_uri"),
              QStringLiteral("http://localhost:%1/auth/twitch").arg(port));
    EXPECT_EQ(query.queryItemValue("response_type"), "token");
    // FullyDecoded turns escapes such as %3A and %20 into plain characters, so the check does not
    // depend on how the scopes were escaped.
    EXPECT_EQ(query.queryItemValue("scope", QUrl::FullyDecoded),
              "channel:read:stream_key channel:manage:broadcast");
    // The state is base64url text that must decode to 16 bytes.
    EXPECT_EQ(QByteArray::fromBase64(state().toLatin1(), QByteArray::Base64UrlEncoding).size(), 16);

    const Answer pageAnswer = browser.get(page());
    EXPECT_EQ(pageAnswer.status, 200);
    EXPECT_EQ(pageAnswer.headers.value("cache-control"), "no-store");
    EXPECT_EQ(pageAnswer.headers.value("referrer-policy"), "no-referrer");
    EXPECT_TRUE(pageAnswer.body.contains("/auth/twitch/done"));
    // The page must not load a script or image from an absolute web address, since the token
    // passes through it.
    EXPECT_FALSE(pageAnswer.body.contains("src=\"http"));

    // A browser keeps the part of an address after # to itself, so the listener gets the token
    // only when the page posts it. The body is form text: %3A stands for a colon and + for a
    // space.
    const QByteArray answer =
        "access_token=" + QByteArray(kToken) +
        "&scope=channel%3Aread%3Astream_key+channel%3Amanage%3Abroadcast&state=" +
        state().toLatin1() + "&token_type=bearer";
    EXPECT_EQ(browser.post(done(), answer).status, 200);
    // The token is read without waiting, so it must be stored by the time the 200 arrives. The
    // category is waited for.
    EXPECT_EQ(storedToken(), kToken);
    ASSERT_TRUE(spinUntil([&] { return account->categoryName() == "Chess"; }));
    EXPECT_EQ(account->username(), "ada_live");
    EXPECT_FALSE(account->lastError());
    ASSERT_TRUE(spinUntil([&] { return !listening(); }));
    // The token is a secret, so no log line of the whole sign-in may contain it.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

TEST_F(TwitchSignInTest, AWrongOrMissingStateIsRefusedAndTheListenerWaits) {
    account->connectAccount();
    const QByteArray rightState = state().toLatin1();
    // Four bodies without the right state: none at all, a guess, the right one cut by its last
    // character, and a refusal with no state. The cut one fails a check that compares only a
    // prefix, and the last shows that a bare error cannot end the sign-in.
    for (const QByteArray& body :
         {QByteArray("access_token=evil"), QByteArray("access_token=evil&state=guess"),
          "access_token=evil&state=" + rightState.left(rightState.size() - 1),
          QByteArray("error=access_denied")}) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(browser.post(done(), body).status, 400);
    }
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(account->lastError());
    // The same state still works after four refusals, so a 400 neither uses it up nor closes the
    // listener.
    EXPECT_EQ(browser.post(done(), "access_token=good&state=" + rightState).status, 200);
    EXPECT_EQ(storedToken(), "good");
}

TEST_F(TwitchSignInTest, AnEmptyTokenOrARefusalEndsTheSignInWithItsMessage) {
    struct Case {
        const char* answer;
        QString error;
    };
    // A missing token and an empty one give the same message. For a refusal the description wins
    // over the error code, with each + read as a space, and the bare code is shown when there is
    // no description.
    const Case cases[] = {
        {"access_token=&scope=x&token_type=bearer", "No token in the Twitch response."},
        {"scope=x&token_type=bearer", "No token in the Twitch response."},
        {"error=access_denied&error_description=The+user+denied+you+access",
         "The user denied you access"},
        {"error=server_error", "server_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        account->connectAccount();
        // The state is right in each case, so the answer is accepted with 200 even though the
        // sign-in itself fails.
        EXPECT_EQ(
            browser.post(done(), QByteArray(c.answer) + "&state=" + state().toLatin1()).status,
            200);
        EXPECT_EQ(account->lastError(), c.error);
        EXPECT_FALSE(storedToken());
        // The next pass listens on the same port, so this one has to let it go first.
        EXPECT_TRUE(spinUntil([&] { return !listening(); }));
    }
}

TEST_F(TwitchSignInTest, ASecondConnectDropsTheFirstState) {
    account->connectAccount();
    const QByteArray first = state().toLatin1();
    account->connectAccount();
    const QByteArray second = state().toLatin1();
    EXPECT_NE(first, second);
    // Posting the old state first also proves that its refusal leaves the second sign-in open.
    EXPECT_EQ(browser.post(done(), "access_token=a&state=" + first).status, 400);
    EXPECT_EQ(browser.post(done(), "access_token=b&state=" + second).status, 200);
    EXPECT_EQ(storedToken(), "b");
}

// Builds the expected error from the port and the loopback address that was taken: port 4000 and
// "::1" give "localhost:4000 (::1)".
QString heldPortMessage(quint16 port, const char* address) {
    return QStringLiteral(
               "Another program is using localhost:%1 (%2), so the Twitch sign-in cannot start. "
               "Close it and connect again.")
        .arg(port)
        .arg(QLatin1String(address));
}

TEST_F(TwitchSignInTest, ABusyPortOrFiveQuietMinutesEndTheSignIn) {
    {
        // The inner block frees the port when `taken` is destroyed, so the second connectAccount
        // below can listen.
        QTcpServer taken;
        ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, port));
        account->connectAccount();
        EXPECT_EQ(account->lastError(), heldPortMessage(port, "127.0.0.1"));
        EXPECT_TRUE(opened.empty());
    }
    account->connectAccount();
    EXPECT_FALSE(account->lastError());
    // 299 s is still inside the limit, and one more second makes 300 s, the five minutes at which
    // the sign-in gives up.
    queue.advance(299);
    EXPECT_TRUE(listening());
    queue.advance(1);
    EXPECT_EQ(account->lastError(), "Twitch sign-in timed out.");
    EXPECT_TRUE(spinUntil([&] { return !listening(); }));
}

// The registered redirect names "localhost", which a browser may try on [::1] first.
TEST_F(TwitchSignInTest, AnotherProgramOnTheIPv6LoopbackRefusesTheSignIn) {
    if (!ipv6LoopbackAvailable()) GTEST_SKIP() << "this machine has no IPv6 loopback address";
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHostIPv6, port));
    account->connectAccount();
    EXPECT_EQ(account->lastError(), heldPortMessage(port, "::1"));
    EXPECT_TRUE(opened.empty()) << "no browser opens";
    // Listening on the same IPv4 port succeeds only if the refused sign-in holds neither address
    // any more.
    QTcpServer ipv4;
    EXPECT_TRUE(ipv4.listen(QHostAddress::LocalHost, port)) << "127.0.0.1 is let go again";
}

TEST_F(TwitchSignInTest, TheRedirectIsTakenOnEitherLoopbackAddress) {
    if (!ipv6LoopbackAvailable()) GTEST_SKIP() << "this machine has no IPv6 loopback address";
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("[::1]")}) {
        SCOPED_TRACE(host.toStdString());
        account->connectAccount();
        ASSERT_FALSE(account->lastError());
        EXPECT_EQ(browser.get(page(host)).status, 200);
        // The token carries the host, so a token left from the first pass cannot satisfy the check
        // in the second.
        const QByteArray token = "tok-" + host.toLatin1();
        EXPECT_EQ(browser.post(done(host), "access_token=" + token + "&state=" + state().toLatin1())
                      .status,
                  200);
        EXPECT_EQ(storedToken(), token.toStdString());
        EXPECT_TRUE(spinUntil([&] { return !listening(); }));
    }
}

TEST_F(TwitchSignInTest, ATooLargeAnswerIsRefused) {
    account->connectAccount();
    // The state is right, so only the size can be the reason for the refusal.
    const QByteArray big = "access_token=" + QByteArray(5000, 'a') + "&state=" + state().toLatin1();
    EXPECT_EQ(browser.post(done(), big).status, 413);
    EXPECT_FALSE(storedToken());
    // The listener still answers after the 413, and an unknown path gets 404.
    EXPECT_EQ(browser.get(QUrl(QStringLiteral("http://127.0.0.1:%1/other").arg(port))).status, 404);
}

}  // namespace
}  // namespace qm::test
