/*
 * Exercises TwitchAccount over real HTTP and TLS connections on loopback, with an in-memory
 * keychain and a fake server that answers by method and path and records what it receives. Two
 * things drive an account: the injected main queue, which holds the start-up refresh until it is
 * run, and the Qt event loop, which runUntil pumps so that replies can arrive. Many tests begin
 * with signedIn, which stores a token, sets the answers, runs the queue and waits. They then
 * change an answer or a setting, start a request and check the account's fields, its last error
 * and the recorded requests.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTcpServer>
#include <chrono>
#include <memory>

#include "FakeTwitchServer.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "TestCertificates.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "outputs/TwitchAccount.h"
#include "platform/keychain/InMemoryKeychain.h"

namespace qm {
namespace {

using test::FakeTwitchServer;

// The static local gives one application for the whole process, made at the first call. argc and
// argv are static too, because QCoreApplication keeps referring to them for as long as it lives.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "twitch_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until `done` or ten seconds.
template <class Predicate>
bool runUntil(Predicate done) {
    // The predicate is tested before the deadline, so a condition that already holds returns true
    // without running the loop. Events are handled for at most 20 ms a turn, which keeps the
    // checks frequent even when many are pending.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A refresh reads these two answers in turn: the id in the first becomes the broadcaster_id asked
// for in the second.
constexpr const char* kUsers =
    R"({"data":[{"id":"141981764","login":"ada_live","display_name":"Ada"}]})";
constexpr const char* kChannel =
    R"({"data":[{"broadcaster_id":"141981764","title":"Speedruns","game_name":"Celeste","game_id":"504461"}]})";

class TwitchAccountTest : public testing::Test {
  protected:
    // The start-up refresh is queued only if a token can be read when the account is made, so a
    // test that wants one stores the token first. It does not run until queue.runDue(), which
    // leaves room to change the account before it. Without an opener of its own, a test finds the
    // browser addresses in `opened`. The default opener refers to the fixture, so the account must
    // not outlive it.
    std::unique_ptr<TwitchAccount> makeAccount(TwitchAccount::BrowserOpener opener = {}) {
        TwitchEndpoints endpoints;
        endpoints.helix = server.helixBase();
        endpoints.authorize =
            QUrl(QStringLiteral("http://127.0.0.1:%1/oauth2/authorize").arg(server.port()));
        endpoints.redirectPort = redirectPort;
        if (!opener)
            opener = [this](const QUrl& url) {
                opened.push_back(url);
                return true;
            };
        return std::make_unique<TwitchAccount>(settings, keychain, queue, endpoints, opener);
    }

    void storeToken(const std::string& token) {
        keychain.save(TwitchAccount::kTokenService, TwitchAccount::kTokenAccount, token);
    }
    // The outer value says whether the read worked and the inner one whether there was an entry.
    // Both failures become nullopt here, so this cannot tell a failing keychain from an empty one.
    std::optional<std::string> keychainToken() {
        auto read = keychain.read(TwitchAccount::kTokenService, TwitchAccount::kTokenAccount);
        return read ? *read : std::nullopt;
    }

    // A signed-in account: refreshed at start from a stored token.
    std::unique_ptr<TwitchAccount> signedIn() {
        storeToken("tok-SECRET-123");
        server.answer("GET", "/helix/users", 200, kUsers);
        server.answer("GET", "/helix/channels", 200, kChannel);
        auto account = makeAccount();
        queue.runDue();
        // The wait needs both conditions: the id comes with the first answer, while the channel
        // read is still to follow. EXPECT is used because ASSERT works only in functions that
        // return void.
        EXPECT_TRUE(runUntil([&] { return account->broadcasterID() && !account->busy(); }))
            << account->lastError().value_or("no error").toStdString();
        return account;
    }

    QCoreApplication& app = application();  // before anything that opens a socket
    test::TempDir dir;
    // settings keeps its file in dir, and queue reads clock, so each is declared after what it
    // depends on.
    Settings settings{dir / "preferences.json"};
    InMemoryKeychain keychain;
    ManualHostClock clock;
    ManualMainQueue queue{clock};
    FakeTwitchServer server;
    quint16 redirectPort = test::closedLoopbackPort();
    std::vector<QUrl> opened;
};

// The two requests come from the queued refresh alone. The users request has no query, since the
// token itself says whose account is meant. The recorded header values keep the space after the
// colon, hence the leading space in the expected strings.
TEST_F(TwitchAccountTest, AStartWithAStoredTokenRefreshesOnceWithoutAnyAction) {
    settings.setString(TwitchAccount::kClientIDKey, "client-1");
    auto account = signedIn();
    EXPECT_EQ(account->username(), "ada_live");
    EXPECT_EQ(account->broadcasterID(), "141981764");
    EXPECT_EQ(account->streamTitle(), "Speedruns");
    EXPECT_EQ(account->categoryName(), "Celeste");
    EXPECT_FALSE(account->lastError());
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].path, "/helix/users");
    EXPECT_TRUE(server.requests()[0].query.isEmpty());
    EXPECT_EQ(server.requests()[0].headers.value("authorization"), " Bearer tok-SECRET-123");
    EXPECT_EQ(server.requests()[0].headers.value("client-id"), " client-1");
    EXPECT_EQ(server.requests()[1].path, "/helix/channels");
    EXPECT_EQ(server.requests()[1].query.queryItemValue("broadcaster_id"), "141981764");
    EXPECT_EQ(queue.pendingCount(), 0u);
}

// A member of the wrong type counts as missing: login 5 leaves the username unset, while title 7
// and a null game_name give empty strings, so the earlier title "old" is replaced. The id is a
// string, so the channel read still takes place.
TEST_F(TwitchAccountTest, RefreshReadsOnlyStringMembersAndIgnoresAnswersWithoutData) {
    storeToken("tok");
    server.answer("GET", "/helix/users", 200, R"({"data":[{"id":"7","login":5}]})");
    server.answer("GET", "/helix/channels", 200, R"({"data":[{"title":7,"game_name":null}]})");
    auto account = makeAccount();
    account->setStreamTitle("old");
    queue.runDue();
    ASSERT_TRUE(runUntil([&] { return server.requests().size() == 2 && !account->busy(); }));
    EXPECT_FALSE(account->username());
    EXPECT_EQ(account->broadcasterID(), "7");
    EXPECT_EQ(account->streamTitle(), "");
    EXPECT_EQ(account->categoryName(), "");

    // An empty array, an object in place of the array, text that is not JSON and a top-level array
    // are all answers without a usable user. The 8 in two of them must not be picked up, so the id
    // stays 7. The callback still has to run, or a caller would wait for good.
    for (const char* answer :
         {R"({"data":[]})", R"({"data":{"id":"8"}})", "not json", R"([{"id":"8"}])"}) {
        SCOPED_TRACE(answer);
        server.answer("GET", "/helix/users", 200, answer);
        const auto before = server.requests().size();
        bool done = false;
        account->refreshAccount([&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        EXPECT_EQ(server.requests().size(), before + 1) << "no channel read";
        EXPECT_EQ(account->broadcasterID(), "7");
        EXPECT_FALSE(account->busy());
    }
}

// One row of the update test: the category as typed, how the search answers, and what must follow.
// With patches true and no gameID, the PATCH carries the title alone. categoryAfter is the matched
// name, or the typed text where no usable result came back.
struct UpdateCase {
    const char* name;
    QString typed;
    int searchStatus;
    const char* searchAnswer;
    bool searches;
    std::optional<QString> gameID;  // nullopt: no PATCH at all when !patches
    bool patches;
    QString categoryAfter;
};

TEST_F(TwitchAccountTest, UpdateSendsTheTitleAndTheMatchedCategory) {
    const char* results =
        R"({"data":[{"id":"1","name":"Minecraft Dungeons"},{"id":"27471","name":"Minecraft"}]})";
    // "minecraft" equals the second result when case is ignored, so 27471 wins over the earlier
    // entry. "mine" equals neither name, so the first result, id 1, is taken. A search without a
    // usable result still lets the title go out, but a failed search stops the whole update.
    const UpdateCase cases[] = {
        {"blank category", " \t ", 200, "", false, std::nullopt, true, " \t "},
        {"case-insensitive match", "minecraft", 200, results, true, "27471", true, "Minecraft"},
        {"first result without a match", "mine", 200, results, true, "1", true,
         "Minecraft Dungeons"},
        {"empty data", "Minecraft", 200, R"({"data":[]})", true, std::nullopt, true, "Minecraft"},
        {"result without id", "x", 200, R"({"data":[{"name":"X"}]})", true, std::nullopt, true,
         "x"},
        {"failed search", "Minecraft", 500, "{}", true, std::nullopt, false, "Minecraft"},
    };
    auto account = signedIn();
    server.answer("PATCH", "/helix/channels", 204, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer("GET", "/helix/search/categories", c.searchStatus, c.searchAnswer);
        const auto searchesBefore = server.requestsTo("/helix/search/categories").size();
        // Despite its name this counts every request to the path, including the GET made by the
        // sign-in: 1 before the first row and 2 after its PATCH. The server keeps the requests of
        // earlier rows, so only differences say something about the current one.
        const auto patchesBefore = server.requestsTo("/helix/channels").size();
        account->setStreamTitle("Any% tonight");
        account->setCategoryName(c.typed);
        bool done = false;
        account->updateStreamInfo([&] { done = true; });
        // busy is set before updateStreamInfo returns, not when the first reply comes in.
        EXPECT_TRUE(account->busy());
        ASSERT_TRUE(runUntil([&] { return done; }));
        EXPECT_FALSE(account->busy());
        const auto searches = server.requestsTo("/helix/search/categories");
        EXPECT_EQ(searches.size(), searchesBefore + (c.searches ? 1 : 0));
        if (c.searches) {
            EXPECT_EQ(searches.back().query.queryItemValue("query"), c.typed.trimmed());
        }
        std::vector<test::RecordedRequest> patches;
        for (const auto& r : server.requestsTo("/helix/channels"))
            if (r.method == "PATCH") patches.push_back(r);
        const auto allChannelRequests = server.requestsTo("/helix/channels").size();
        EXPECT_EQ(allChannelRequests, patchesBefore + (c.patches ? 1 : 0));
        EXPECT_EQ(account->categoryName(), c.categoryAfter);
        // Without a PATCH in this row, patches.back() would be one from an earlier row, so the
        // checks below must be skipped.
        if (!c.patches) {
            EXPECT_EQ(account->lastError(), "Twitch API error (500).");
            continue;
        }
        EXPECT_FALSE(account->lastError());
        const auto& patch = patches.back();
        EXPECT_EQ(patch.query.queryItemValue("broadcaster_id"), "141981764");
        EXPECT_EQ(patch.headers.value("content-type"), " application/json");
        const QJsonObject body = QJsonDocument::fromJson(patch.body).object();
        EXPECT_EQ(body.value("title").toString(), "Any% tonight");
        EXPECT_EQ(body.contains("game_id"), c.gameID.has_value());
        if (c.gameID) {
            EXPECT_EQ(body.value("game_id").toString(), *c.gameID);
        }
        // The size shows that nothing else is sent: a blank category gives a body with the title
        // only, not one with an empty game_id.
        EXPECT_EQ(body.size(), c.gameID ? 2 : 1);
    }
}

// Both callbacks run before the calls return, although nothing is sent, so a caller waiting for
// them is not left hanging. fetched becomes true only if the key arrives as nullopt.
TEST_F(TwitchAccountTest, WithoutABroadcasterNothingIsSent) {
    storeToken("tok");
    auto account = makeAccount();  // the start-up refresh is not run
    int busyChanges = 0;
    QObject::connect(account.get(), &TwitchAccount::busyChanged, [&] { ++busyChanges; });
    bool updated = false, fetched = false;
    account->updateStreamInfo([&] { updated = true; });
    account->fetchStreamKey([&](std::optional<QString> key) { fetched = !key; });
    EXPECT_TRUE(updated && fetched);
    EXPECT_EQ(busyChanges, 0);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TwitchAccountTest, StreamKeyIsFetchedWithoutTouchingBusy) {
    auto account = signedIn();
    int busyChanges = 0;
    // Connected after the sign-in has finished, so the count covers the key fetches alone.
    QObject::connect(account.get(), &TwitchAccount::busyChanged, [&] { ++busyChanges; });
    server.answer("GET", "/helix/streams/key", 200, R"({"data":[{"stream_key":"live_123_abc"}]})");
    // The outer optional tells whether the callback has run, the inner one whether it brought a
    // key. A single optional could not tell a failed fetch from one still under way.
    std::optional<std::optional<QString>> key;
    account->fetchStreamKey([&](std::optional<QString> k) { key = k; });
    ASSERT_TRUE(runUntil([&] { return key.has_value(); }));
    EXPECT_EQ(*key, "live_123_abc");
    EXPECT_EQ(server.requestsTo("/helix/streams/key").back().query.queryItemValue("broadcaster_id"),
              "141981764");

    server.answer("GET", "/helix/streams/key", 503, "{}");
    key.reset();
    account->fetchStreamKey([&](std::optional<QString> k) { key = k; });
    ASSERT_TRUE(runUntil([&] { return key.has_value(); }));
    EXPECT_FALSE(*key);
    EXPECT_EQ(account->lastError(), "Twitch API error (503).");
    EXPECT_EQ(busyChanges, 0);
}

TEST_F(TwitchAccountTest, FailuresReachLastErrorAndBusyComesBack) {
    struct Case {
        const char* name;
        int status;  // 0: the connection is refused; -1: no token
        QString error;
        bool signsOut;
    };
    const Case cases[] = {
        {"401", 401, "Twitch session expired — connect again.", true},
        {"500", 500, "Twitch API error (500).", false},
        {"refused", 0, "", false},
        {"no token", -1, "Not connected to Twitch.", false},
    };
    // The rows share the keychain, queue and server, but each signs in a new account, so the
    // sign-out in the 401 row does not carry over to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto account = signedIn();
        if (c.status == -1) account->saveToken(std::nullopt);
        if (c.status > 0) server.answer("GET", "/helix/users", c.status, "{}");
        std::unique_ptr<TwitchAccount> refused;
        TwitchAccount* target = account.get();
        // A second account on the same settings and keychain, with its requests aimed at a closed
        // port. The main fake server stays up, so the refusal comes from the address alone.
        if (c.status == 0) {
            TwitchEndpoints endpoints;
            endpoints.helix =
                QUrl(QStringLiteral("http://127.0.0.1:%1/helix/").arg(test::closedLoopbackPort()));
            refused = std::make_unique<TwitchAccount>(settings, keychain, queue, endpoints,
                                                      [](const QUrl&) { return true; });
            target = refused.get();
        }
        bool done = false;
        target->refreshAccount([&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        EXPECT_FALSE(target->busy());
        ASSERT_TRUE(target->lastError());
        // Only one word of this error is compared, whatever its case, since the full text is not
        // one of the fixed messages that the other rows expect.
        if (c.status == 0)
            EXPECT_TRUE(target->lastError()->contains("refused", Qt::CaseInsensitive))
                << target->lastError()->toStdString();
        else
            EXPECT_EQ(*target->lastError(), c.error);
        // An expired session has to remove the token from the keychain as well as from the
        // account, or the next start would try it again.
        if (c.signsOut) {
            EXPECT_FALSE(keychainToken());
            EXPECT_FALSE(account->storedToken());
            EXPECT_FALSE(account->username());
            EXPECT_FALSE(account->broadcasterID());
        }
        // The second account queued a start-up refresh when it was made, because a token was
        // stored. Running it here, while that account still exists, keeps it out of the next row's
        // sign-in.
        queue.runDue();
        storeToken("tok-SECRET-123");
        server.answer("GET", "/helix/users", 200, kUsers);
    }
}

// The same client ID takes three forms: kept as typed in the settings, trimmed in the browser
// address, and stripped of line breaks in the request header. One made only of spaces counts as
// missing, and then no browser is opened.
TEST_F(TwitchAccountTest, ClientIDIsCheckedTrimmedForTheBrowserAndCleanInTheHeader) {
    auto account = makeAccount();
    account->setClientID("   ");
    account->connectAccount();
    EXPECT_EQ(account->lastError(), "Enter your Twitch app Client ID first.");
    EXPECT_TRUE(opened.empty());

    account->setClientID("  abc123 \t");
    // A second Settings object reads the file afresh, which shows that the typed text, spaces
    // included, has reached the disk.
    EXPECT_EQ(Settings(dir / "preferences.json").stringValue(TwitchAccount::kClientIDKey),
              "  abc123 \t");
    account->connectAccount();
    ASSERT_EQ(opened.size(), 1u);
    const QUrlQuery query(opened[0]);
    EXPECT_EQ(query.queryItemValue("client_id"), "abc123");

    // Without a token the refresh would end before sending anything, and there would be no header
    // to look at.
    account->saveToken(QStringLiteral("tok"));
    // A carriage return and line feed inside a header value would begin a new header line. With
    // both removed the rest stays in the value, so the server sees the single client-id
    // "abcX-Injected: 1".
    account->setClientID("abc\r\nX-Injected: 1");
    bool done = false;
    account->refreshAccount([&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_FALSE(server.requests().empty());
    const auto& request = server.requests().back();
    EXPECT_EQ(request.headers.value("client-id"), " abcX-Injected: 1");
    EXPECT_FALSE(request.headers.contains("x-injected"));
}

// The cleared fields differ in kind: username and broadcaster ID become nullopt, while title and
// category become empty strings. The client ID is a setting and not part of the session, so it
// stays.
TEST_F(TwitchAccountTest, DisconnectForgetsTheAccountButKeepsTheClientID) {
    settings.setString(TwitchAccount::kClientIDKey, "client-1");
    auto account = signedIn();
    account->disconnectAccount();
    EXPECT_FALSE(keychainToken());
    EXPECT_FALSE(account->storedToken());
    EXPECT_FALSE(account->username() || account->broadcasterID());
    EXPECT_EQ(account->streamTitle(), "");
    EXPECT_EQ(account->categoryName(), "");
    EXPECT_EQ(account->clientID(), "client-1");
}

// A failed read must not be remembered as "no token", or the account would stay signed out until
// the next start.
TEST_F(TwitchAccountTest, AFailedKeychainReadIsAskedAgainAtTheNextUse) {
    storeToken("tok-SECRET-123");
    server.answer("GET", "/helix/users", 200, kUsers);
    server.answer("GET", "/helix/channels", 200, kChannel);
    keychain.setFailReads(true);
    auto account = makeAccount();
    EXPECT_EQ(queue.pendingCount(), 0u) << "no token read, no refresh";
    EXPECT_FALSE(account->storedToken());
    bool done = false;
    account->refreshAccount([&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(account->lastError(), "Not connected to Twitch.");
    EXPECT_TRUE(server.requests().empty());

    keychain.setFailReads(false);
    // This read does two things: it returns the token and queues the start-up refresh that could
    // not be queued at construction, so runDue below has something to run.
    EXPECT_EQ(account->storedToken(), "tok-SECRET-123");
    queue.runDue();
    ASSERT_TRUE(runUntil([&] { return account->broadcasterID() && !account->busy(); }))
        << "the start-up refresh follows once the token can be read";
    EXPECT_EQ(account->username(), "ada_live");
    EXPECT_FALSE(account->lastError());
}

// With QtMainQueue there is no runDue to call: the event loop pumped by runUntil has to start the
// refresh as well as deliver its replies. The category comes from the second answer, so seeing it
// means both reads have worked.
TEST(TwitchAccountQtTest, TheStartUpRefreshRunsOnTheQtEventLoop) {
    application();
    test::TempDir dir;
    Settings settings(dir / "preferences.json");
    InMemoryKeychain keychain;
    keychain.save(TwitchAccount::kTokenService, TwitchAccount::kTokenAccount, "tok");
    FakeTwitchServer server;
    server.answer("GET", "/helix/users", 200, kUsers);
    server.answer("GET", "/helix/channels", 200, kChannel);
    QtMainQueue queue;
    TwitchEndpoints endpoints;
    endpoints.helix = server.helixBase();
    TwitchAccount account(settings, keychain, queue, endpoints, [](const QUrl&) { return true; });
    EXPECT_TRUE(runUntil([&] { return account.categoryName() == "Celeste"; }));
}

// Against a TLS front: the test CA given to the account makes the requests work; a self-signed
// server fails the handshake, so no request carrying the token reaches it.
TEST(TwitchAccountTlsTest, TlsIsVerified) {
    application();
    auto signedByCA = test::makeTestCertificates(false);
    auto selfSigned = test::makeTestCertificates(true);
    ASSERT_TRUE(signedByCA && selfSigned) << "openssl could not make the test certificates";
    const QList<QSslCertificate> ca =
        QSslCertificate::fromPath(QString::fromStdString(signedByCA->ca.string()));
    // fromPath gives an empty list for a file it cannot load. Checking here keeps that from
    // showing up later as a puzzling handshake failure in the first row.
    ASSERT_EQ(ca.size(), 1);

    struct Case {
        const char* name;
        const test::TestCertificates& server;
        bool trusted;
    };
    const Case cases[] = {{"signed by the test CA", *signedByCA, true},
                          {"self-signed", *selfSigned, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        Settings settings(dir / "preferences.json");
        InMemoryKeychain keychain;
        keychain.save(TwitchAccount::kTokenService, TwitchAccount::kTokenAccount, "tok-SECRET-tls");
        ManualHostClock clock;
        ManualMainQueue queue(clock);
        FakeTwitchServer server(c.server.certificate, c.server.key);
        server.answer("GET", "/helix/users", 200, kUsers);
        server.answer("GET", "/helix/channels", 200, kChannel);
        TwitchEndpoints endpoints;
        endpoints.helix = server.helixBase();
        // Both rows give the account the same CA, so the outcome depends on the server's
        // certificate alone.
        endpoints.caCertificates = ca;
        TwitchAccount account(settings, keychain, queue, endpoints,
                              [](const QUrl&) { return true; });
        bool done = false;
        // The start-up refresh stays in the manual queue, which is never run here, so the two
        // requests counted below come from this call.
        account.refreshAccount([&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        if (c.trusted) {
            EXPECT_FALSE(account.lastError());
            EXPECT_EQ(account.categoryName(), "Celeste");
            EXPECT_EQ(server.requests().size(), 2u);
        } else {
            ASSERT_TRUE(account.lastError());
            EXPECT_FALSE(account.lastError()->isEmpty());
            EXPECT_TRUE(server.requests().empty());
            EXPECT_TRUE(account.storedToken()) << "a failed handshake is not an expired session";
        }
    }
}

}  // namespace
}  // namespace qm
