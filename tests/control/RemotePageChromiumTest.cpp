/*
 * Runs the remote's page in headless Chromium against a server living in the test process. The
 * page is fetched over HTTP with the token in its address, then gets its state and sends its taps
 * over a WebSocket. The server runs on this process's Qt event loop, so the tests have to keep
 * processing events while they wait for the browser or a socket.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "HeadlessChromium.h"
#include "QtEvents.h"
#include "control/remote/RemoteServer.h"
#include "control/remote/RemoteToken.h"

namespace qm {
namespace {

// Listening on port 0 lets the system pick an unused port, which is released when the probe is
// destroyed. The fixture needs fixed numbers: a restarted server must come back on the ports the
// open page already knows.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The real page in a real browser, against the real server on the real clock and main queue.
class RemotePageChromiumTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ensureCoreApplication();
        // Skipping returns from here, and the test body then doesn't run, so no test meets a
        // missing browser.
        if (!test::HeadlessChromium::isInstalled()) GTEST_SKIP() << "chromium is not installed";
        server_.setToken(token_);
        server_.setStateProvider([] {
            RemoteDeckState state;
            state.deck = "Evening Show";
            state.tiles = Json::array({
                {{"id", "TILE-A"},
                 {"label", "TAKE"},
                 {"on", false},
                 {"color", "#0a84ff"},
                 {"kind", "button"},
                 {"x", 0},
                 {"y", 0},
                 {"w", 2},
                 {"h", 2}},
                {{"id", "TILE-B"},
                 {"label", "Record"},
                 {"on", true},
                 {"color", "#ff453a"},
                 {"kind", "button"},
                 {"x", 2},
                 {"y", 0},
                 {"w", 2},
                 {"h", 2}},
            });
            return state;
        });
        server_.setFire([this](const std::string& id) { fired_.push_back(id); });
        start(server_);
        browser_ = std::make_unique<test::HeadlessChromium>();
        ASSERT_TRUE(browser_->isRunning()) << "chromium did not start";
    }
    static void start(RemoteServer& server) {
        server.stop();
        server.startHTTP();
        server.startWebSocket();
        server.startPushTimer();
        // A port of 0 means the server isn't listening.
        ASSERT_NE(server.httpPort(), 0);
        ASSERT_NE(server.webSocketPort(), 0);
    }
    std::string pageURL() const {
        return "http://127.0.0.1:" + std::to_string(server_.httpPort()) + "/?k=" + token_;
    }
    // A failed evaluation becomes a null value, so the comparison in the test fails with a
    // readable message.
    Json text(const std::string& session, const char* id) {
        return browser_
            ->evaluate(session, std::string("document.getElementById('") + id + "').textContent")
            .value_or(Json());
    }

    const std::string token_ = makeRemoteToken();
    SteadyHostClock clock_;
    QtMainQueue main_;
    // The server is built from the queue and the clock, so both must be declared before it; they
    // are then also destroyed after it.
    RemoteServer server_{
        main_, main_, clock_, {QHostAddress(QHostAddress::LocalHost), freePort(), freePort()}};
    std::vector<std::string> fired_;
    std::unique_ptr<test::HeadlessChromium> browser_;
};

TEST_F(RemotePageChromiumTest, ThePageGoesLiveFiresTilesAndReconnects) {
    const auto page = browser_->openPage(pageURL());
    ASSERT_FALSE(page.empty());
    // The tiles appear only once the first state has arrived, so after this wait the status and
    // the deck name can be read directly.
    EXPECT_EQ(browser_->waitFor(page, "document.querySelectorAll('#grid button').length", 2), 2);
    EXPECT_EQ(text(page, "status"), "live");
    EXPECT_EQ(text(page, "deck"), "Evening Show");
    EXPECT_EQ(browser_->evaluate(page,
                                 "[...document.querySelectorAll('#grid button')]"
                                 ".map(b => b.textContent)"),
              Json::array({"TAKE", "Record"}));

    // A click returns undefined; the trailing 1 gives the expression a value to report.
    ASSERT_TRUE(browser_->evaluate(page, "document.querySelector('#grid button').click(), 1"));
    EXPECT_TRUE(test::processEventsUntil([&] { return !fired_.empty(); }, 10));
    EXPECT_EQ(fired_, std::vector<std::string>{"TILE-A"});

    server_.stop();
    EXPECT_EQ(
        browser_->waitFor(page, "document.getElementById('status').textContent", "reconnecting…"),
        "reconnecting…");
    // The page isn't reloaded: it has to find the server again by itself, on the same two ports.
    start(server_);
    EXPECT_EQ(browser_->waitFor(page, "document.getElementById('status').textContent", "live"),
              "live");
}

// Whatever a browser fetches besides the page without the token does not lock the phone out.
TEST_F(RemotePageChromiumTest, LoadingThePageAgainAndAgainNeverLocksItOut) {
    const auto page = browser_->openPage(pageURL());
    ASSERT_FALSE(page.empty());
    // The mark is gone once the reload has replaced the document.
    const char* loaded =
        "(window.marked ? 'old' : document.readyState) + ' ' + "
        "document.getElementById('status').textContent";
    for (int load = 1; load <= 5; ++load) {
        SCOPED_TRACE(load);
        ASSERT_EQ(browser_->waitFor(page, loaded, "complete live"), "complete live");
        // The first opening and four reloads make five loads; the last one is left in place.
        if (load < 5) {
            ASSERT_TRUE(browser_->evaluate(page, "window.marked = 1, location.reload(), 1"));
        }
    }
    test::processEventsFor(1);  // for any request after the last load

    // A plain request with the right token shows whether the address is still served, without a
    // browser's own retries or cache in between.
    QTcpSocket sixth;
    sixth.connectToHost(QHostAddress::LocalHost, server_.httpPort());
    ASSERT_TRUE(sixth.waitForConnected(5000));
    sixth.write(QByteArray::fromStdString("GET /?k=" + token_ + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    QByteArray answer;
    // The server answers only while events are processed, so the reading happens inside the
    // condition, in short waits of 20 ms. The server closing the connection marks the end of the
    // answer.
    test::processEventsUntil(
        [&] {
            sixth.waitForReadyRead(20);
            answer += sixth.readAll();
            return sixth.state() != QAbstractSocket::ConnectedState;
        },
        10);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(100).toStdString();
}

TEST_F(RemotePageChromiumTest, APageOfAnotherOriginCannotOpenTheWebSocket) {
    // Another server's refusal page is a page of another origin (another port).
    RemoteServer other{main_, main_, clock_, {QHostAddress(QHostAddress::LocalHost), 0, 0}};
    // Only HTTP is started, on a port the system picks. The page is opened without a token, as its
    // content doesn't matter here, only its origin.
    other.startHTTP();
    const auto page =
        browser_->openPage("http://127.0.0.1:" + std::to_string(other.httpPort()) + "/");
    ASSERT_FALSE(page.empty());
    // A new tab starts as a complete about:blank.
    const char* loaded = "location.protocol === 'http:' && document.readyState";
    ASSERT_EQ(browser_->waitFor(page, loaded, "complete"), "complete");
    // The promise settles on whichever event comes first, so a refusal is a result of its own and
    // not a timeout.
    const std::string probe =
        "new Promise(done => { const ws = new WebSocket('ws://127.0.0.1:" +
        std::to_string(server_.webSocketPort()) +
        "'); ws.onopen = () => done('open'); ws.onerror = () => done('refused'); })";
    EXPECT_EQ(browser_->evaluate(page, probe), "refused");

    // The page's own origin may.
    const auto own = browser_->openPage(pageURL());
    // This rules out that the refusal above came from a WebSocket port that accepts nobody.
    EXPECT_EQ(browser_->waitFor(own, "document.getElementById('status').textContent", "live"),
              "live");
}

}  // namespace
}  // namespace qm
