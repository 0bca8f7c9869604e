/*
 * Provides a complete sign-in setup: an account whose browser opener only records the address, a
 * fake Helix server, and a small HTTP client for the browser's part. A test calls connectAccount
 * first, then loads page(), posts to done() and looks at storedToken(). These parts depend on the
 * Qt event loop, so waiting has to go through spinUntil or the client, which uses it.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QUrlQuery>
#include <chrono>
#include <memory>

#include "FakeTwitchServer.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "outputs/TwitchAccount.h"
#include "platform/keychain/InMemoryKeychain.h"

namespace qm::test {

// Qt allows one application object per process, so an existing one is reused. One made here is
// never deleted, and its argc and argv are static because it keeps referring to them.
inline QCoreApplication& signInApplication() {
    static int argc = 1;
    static char name[] = "twitch_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

template <class Predicate>
bool spinUntil(Predicate done, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline constexpr const char* kToken = "tok-SECRET-8c1f";

struct Answer {
    int status = 0;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers;
};

// Plays the browser: loads the redirect page and posts what its script would post.
class Browser {
  public:
    Answer get(const QUrl& url) { return finish(network_.get(QNetworkRequest(url))); }
    Answer post(const QUrl& url, const QByteArray& body) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        return finish(network_.post(request, body));
    }

  private:
    // Makes a request look synchronous by running the event loop until the reply is finished, so
    // the listener can answer in the meantime. Without an HTTP response the status attribute is
    // missing and status becomes 0. Header names are lower-cased for lookup, and a repeated name
    // keeps its last value.
    Answer finish(QNetworkReply* reply) {
        spinUntil([&] { return reply->isFinished(); });
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            answer.headers.insert(name.toLower(), value);
        reply->deleteLater();
        return answer;
    }
    QNetworkAccessManager network_;
};

// An account whose sign-in redirect listens on a free loopback port, a fake Helix server behind
// it, and a browser stand-in.
class TwitchSignInTest : public testing::Test {
  protected:
    void SetUp() override {
        // The spaces around the ID let a test tell a trimmed use of it from a raw one.
        settings.setString(TwitchAccount::kClientIDKey, " my-client ");
        server.answer("GET", "/helix/users", 200, R"({"data":[{"id":"42","login":"ada_live"}]})");
        server.answer("GET", "/helix/channels", 200,
                      R"({"data":[{"title":"Hi","game_name":"Chess"}]})");
        TwitchEndpoints endpoints;
        endpoints.helix = server.helixBase();
        // Never loaded, as the opener below only stores the address.
        endpoints.authorize = QUrl("https://id.example.test/oauth2/authorize");
        endpoints.redirectPort = port;
        account = std::make_unique<TwitchAccount>(settings, keychain, queue, endpoints,
                                                  [this](const QUrl& url) {
                                                      opened.push_back(url);
                                                      return true;
                                                  });
    }

    QUrl page(const QString& host = QStringLiteral("127.0.0.1")) const {
        return QUrl(QStringLiteral("http://%1:%2/auth/twitch").arg(host).arg(port));
    }
    QUrl done(const QString& host = QStringLiteral("127.0.0.1")) const {
        return QUrl(QStringLiteral("http://%1:%2/auth/twitch/done").arg(host).arg(port));
    }
    // Reads the latest opened address, so it must not be called before connectAccount has opened
    // one.
    QString state() const { return QUrlQuery(opened.back()).queryItemValue("state"); }
    std::optional<std::string> storedToken() {
        auto read = keychain.read(TwitchAccount::kTokenService, TwitchAccount::kTokenAccount);
        return read ? *read : std::nullopt;
    }
    // Whether anything still listens on the port, on either loopback address.
    bool listening() {
        // A failed bind is taken as a sign that the port is in use. Sockets that do bind are
        // closed on return, which frees the port again. IPv6 counts only where its loopback
        // exists, since a bind would otherwise fail there with nobody listening.
        QTcpServer ipv4, ipv6;
        return !ipv4.listen(QHostAddress::LocalHost, port) ||
               (ipv6LoopbackAvailable() && !ipv6.listen(QHostAddress::LocalHostIPv6, port));
    }
    static bool ipv6LoopbackAvailable() {
        // Port 0 asks the system for any free port, so a busy port cannot be the reason for a
        // failure.
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHostIPv6, 0);
    }

    LogCapture log;
    QCoreApplication& app = signInApplication();  // before anything that opens a socket
    TempDir dir;
    Settings settings{dir / "preferences.json"};
    InMemoryKeychain keychain;
    ManualHostClock clock;
    ManualMainQueue queue{clock};
    FakeTwitchServer server;
    quint16 port = closedLoopbackPort();
    std::vector<QUrl> opened;
    // Declared after the settings, keychain, queue and server it uses, so it is destroyed before
    // them.
    std::unique_ptr<TwitchAccount> account;
    Browser browser;
};

}  // namespace qm::test
