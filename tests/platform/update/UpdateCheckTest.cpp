/*
 * Tests the update check from parsing a feed to the message shown. The parser and the version
 * comparison are called directly. The remaining tests go through check(), which stores the feed
 * address in the settings, runs an UpdateController until it signals that it finished, and returns
 * the last message the presenter recorded. Local servers supply good feeds, oversized ones, HTTP
 * errors, unaccepted certificates and silence.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>

#include "../../outputs/FakeTwitchServer.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "TestCertificates.h"
#include "base/Settings.h"
#include "platform/update/UpdaterManager.h"

namespace qm {
namespace {

TEST(UpdateFeed, OnlyAnObjectWithADottedVersionAndAUrlIsAFeed) {
    struct Case {
        const char* body;
        // nullopt means the body is rejected as a whole. An entry with an empty QUrl is still a
        // feed, one that has a version but no page to open.
        std::optional<FeedEntry> expected;
    };
    const Case cases[] = {
        {R"({"version":"1.2.0","url":"https://example.com/get"})",
         FeedEntry{"1.2.0", QUrl("https://example.com/get")}},
        // An address that is not https:// is never offered for opening.
        {R"({"version":"2","url":"http://example.com/get"})", FeedEntry{"2", QUrl()}},
        {R"({"version":"2","url":"file:///etc/passwd"})", FeedEntry{"2", QUrl()}},
        {R"({"version":"1.2.0"})", std::nullopt},
        {R"({"version":1.2,"url":"https://example.com"})", std::nullopt},
        {R"({"version":"1.2-beta","url":"https://example.com"})", std::nullopt},
        {R"(["1.2.0","https://example.com"])", std::nullopt},
        {R"({"version":"1.2.0","url":"https://example.com"} trailing)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto parsed = parseUpdateFeed(c.body);
        if (c.expected)
            EXPECT_EQ(parsed, *c.expected);
        else
            EXPECT_FALSE(parsed);
    }
    // Parts compare as numbers, so 10 beats 9 although "1.10" sorts before "1.9" as text. A
    // missing part counts as zero, which makes 1.2 equal to 1.2.0.
    EXPECT_GT(compareVersions("1.10", "1.9"), 0);
    EXPECT_EQ(compareVersions("1.2", "1.2.0"), 0);
    EXPECT_LT(compareVersions("0.1.0", "0.1.1"), 0);
}

// Records what the check says.
struct RecordingPresenter final : UpdatePresenter {
    // Pages are recorded here alone, so their list shows how many updates were offered, while
    // messages mixes offers with other results.
    void showUpdateAvailable(const QString& message, const QUrl& page) override {
        messages << message;
        pages << page;
    }
    void showUpdateMessage(const QString& message) override { messages << message; }
    QStringList messages;
    QList<QUrl> pages;
};

// The result of open isn't checked: an unreadable file gives empty data and so a null certificate.
QSslCertificate loadCertificate(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    file.open(QIODevice::ReadOnly);
    return QSslCertificate(file.readAll(), QSsl::Pem);
}

class UpdateCheckTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::ensureCoreApplication(); }

    // Runs one check of `feedURL` and returns what it said.
    std::string check(const QString& feedURL, UpdateFeedLimits limits) {
        settings.setString(UpdateController::kFeedKey, feedURL.toStdString());
        UpdateController controller(settings, "0.1.0", presenter, std::move(limits));
        bool finished = false;
        // Connected before the check starts, so a check that ends at once, such as one with no
        // feed configured, is noticed too.
        QObject::connect(&controller, &UpdateController::checkFinished, [&] { finished = true; });
        controller.checkForUpdates();
        EXPECT_TRUE(test::processEventsUntil([&] { return finished; }, 20));
        // With no messages the index is -1, for which value() returns an empty string instead of
        // failing.
        return presenter.messages.value(presenter.messages.size() - 1).toStdString();
    }
    // Adds the test's own certificate authority and leaves the other limits at their defaults.
    // Without it the local server's certificate would not be accepted.
    UpdateFeedLimits trusting(const test::TestCertificates& certificates) {
        UpdateFeedLimits limits;
        limits.extraCaCertificates = {loadCertificate(certificates.ca)};
        return limits;
    }

    // Must stay ahead of settings, whose initializer builds its path from it.
    test::TempDir dir;
    Settings settings{dir / "preferences.json"};
    RecordingPresenter presenter;
};

TEST_F(UpdateCheckTest, TheFeedDecidesBetweenAvailableUpToDateAndFailed) {
    const auto certificates = test::makeTestCertificates(false);
    ASSERT_TRUE(certificates) << "openssl failed";
    test::FakeTwitchServer server(certificates->certificate, certificates->key);
    const QString feed = QString("https://localhost:%1/feed.json").arg(server.port());
    struct Case {
        QByteArray body;
        std::string said;
    };
    // The running version is 0.1.0, so 0.2.0 is offered, while an equal or older feed reports the
    // running version as up to date. The last body offers 9.0 but carries 70 * 1024 = 71680 bytes
    // of padding, above the limit of 65536, so its size must decide before its content does.
    const Case cases[] = {
        {R"({"version":"0.2.0","url":"https://example.com/download"})",
         "Quillmarrow 0.2.0 is available."},
        {R"({"version":"0.1.0","url":"https://example.com/download"})",
         "Quillmarrow 0.1.0 is up to date."},
        {R"({"version":"0.0.9","url":"https://example.com/download"})",
         "Quillmarrow 0.1.0 is up to date."},
        {R"({"version":0.2})",
         "The update check failed: the feed is not a JSON object with a version and a url."},
        {QByteArray(R"({"version":"9.0","url":"https://example.com","pad":")") +
             QByteArray(70 * 1024, 'x') + "\"}",
         "The update check failed: the feed is larger than 64 KiB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        server.answer("GET", "/feed.json", 200, c.body);
        EXPECT_EQ(check(feed, trusting(*certificates)), c.said);
    }
    // Of the five checks just the first may offer a page. The presenter lives for the whole test,
    // so a page from a later one would show here.
    EXPECT_EQ(presenter.pages, QList<QUrl>{QUrl("https://example.com/download")});

    // The body is JSON but not a valid feed; the message must name the HTTP status, not the feed's
    // content.
    server.answer("GET", "/feed.json", 503, "{}");
    EXPECT_EQ(check(feed, trusting(*certificates)),
              "The update check failed: the server answered HTTP 503.");
}

TEST_F(UpdateCheckTest, AnUntrustedOrSilentOrMissingServerFailsAndOnlyHttpsIsAsked) {
    const auto selfSigned = test::makeTestCertificates(true);
    ASSERT_TRUE(selfSigned) << "openssl failed";
    test::FakeTwitchServer server(selfSigned->certificate, selfSigned->key);
    // The feed offers a newer version, so a client that accepted this certificate would say
    // "available".
    server.answer("GET", "/feed.json", 200, R"({"version":"9.0","url":"https://example.com"})");
    const QString said = QString::fromStdString(
        check(QString("https://localhost:%1/feed.json").arg(server.port()), {}));
    EXPECT_TRUE(said.startsWith("The update check failed: ")) << said.toStdString();
    EXPECT_FALSE(said.contains("available"));
    EXPECT_TRUE(server.requests().empty());  // nothing was sent over the untrusted channel

    // Nothing listens on this port, so the connection itself fails.
    const QString refused = QString::fromStdString(
        check(QString("https://127.0.0.1:%1/feed.json").arg(test::closedLoopbackPort()), {}));
    EXPECT_TRUE(refused.startsWith("The update check failed: ")) << refused.toStdString();

    QTcpServer silent;  // accepts and never answers
    // Port 0 lets the system choose a free one. The connection can open, but the TLS handshake
    // gets no reply, so the 300 ms limit ends the check and appears as 0.3 s.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    UpdateFeedLimits quick;
    quick.timeoutMilliseconds = 300;
    EXPECT_EQ(check(QString("https://127.0.0.1:%1/feed.json").arg(silent.serverPort()), quick),
              "The update check failed: the server did not answer within 0.3 s.");

    // The address is refused for its scheme, although a server is listening on that port.
    EXPECT_EQ(check(QString("http://127.0.0.1:%1/feed.json").arg(server.port()), {}),
              "The update feed must be an https:// address.");
    EXPECT_EQ(check("", {}), "No update feed is configured.");
}

}  // namespace
}  // namespace qm
