/*
 * Runs a RemoteServer on real loopback sockets and checks who gets its page and state, whose
 * messages reach its closures and when it closes a connection. The fixture starts both listeners
 * on free ports, and raw sockets or a QWebSocket client then act as peers. Sockets run in real
 * time, while limits and state pushes follow hand-driven timers, so a test waits until the server
 * has registered a timer before it advances it. The closures run through the Qt queue, so their
 * effects show only once the test has processed events. Tokens and the error of a failed start are
 * tested apart from the fixture.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <thread>

#include "LockedManualMainQueue.h"
#include "QtEvents.h"
#include "WaitUntil.h"
#include "control/remote/RemotePage.h"
#include "control/remote/RemoteServer.h"
#include "control/remote/RemoteToken.h"

namespace qm {
namespace {

struct HttpAnswer {
    QByteArray bytes;
    // Returns 0 for anything but 200 and 403, which includes an empty answer from a connection
    // closed without a reply.
    int status() const {
        return bytes.startsWith("HTTP/1.1 200") ? 200 : bytes.startsWith("HTTP/1.1 403") ? 403 : 0;
    }
    // Matches the name with its exact case and one space after the colon. Lines are split at the
    // line feed alone, so trimmed() also removes the carriage return left at the end.
    QByteArray header(const QByteArray& name) const {
        for (const auto& line : bytes.left(bytes.indexOf("\r\n\r\n")).split('\n')) {
            if (line.startsWith(name + ": ")) return line.mid(name.size() + 2).trimmed();
        }
        return {};
    }
    QByteArray body() const { return bytes.mid(bytes.indexOf("\r\n\r\n") + 4); }
};

// A WebSocket client on the test's event loop that keeps what it receives.
class Client {
  public:
    // The handlers are connected before open() is called, so no early signal is lost. A non-empty
    // origin is what the socket presents as its Origin in the handshake.
    explicit Client(const QString& origin = {}) : socket_(origin) {
        QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { received.push_back(text); });
        QObject::connect(&socket_, &QWebSocket::disconnected, [this] { closed = true; });
        QObject::connect(&socket_, &QWebSocket::connected, [this] { opened = true; });
    }
    // A refused handshake sets closed without opened, which ends the wait early and gives false.
    // Since opened is never reset, a connection that opens and then drops at once still counts as
    // opened.
    bool open(quint16 port) {
        socket_.open(QUrl("ws://127.0.0.1:" + QString::number(port)));
        return test::processEventsUntil([&] { return opened || closed; }, 20) && opened;
    }
    void send(const QString& text) { socket_.sendTextMessage(text); }
    bool waitClosed() {
        return test::processEventsUntil([&] { return closed; }, 20);
    }
    bool waitMessages(std::size_t count) {
        return test::processEventsUntil([&] { return received.size() >= count; }, 20);
    }
    QWebSocket& socket() { return socket_; }

    // Declared before socket_, so they are destroyed after it and a signal sent while the socket
    // is torn down still finds them alive.
    std::vector<QString> received;
    bool opened = false, closed = false;

  private:
    QWebSocket socket_;
};

class RemoteServerTest : public ::testing::Test {
  protected:
    // The token and the closures are in place before start(), so the first connection already
    // meets a fully set up server.
    void SetUp() override {
        test::ensureCoreApplication();
        server_.setToken(token_);
        server_.setStateProvider([this] {
            ++builds_;
            RemoteDeckState state;
            state.deck = "Show 1";
            state.tiles = Json::array({{{"id", "A"}, {"label", "TAKE"}}});
            return state;
        });
        server_.setFire([this](const std::string& id) {
            // The closure must run on the test's thread. That is why fired_ and set_ can be read
            // by the tests without a lock.
            EXPECT_EQ(std::this_thread::get_id(), mainThread_);
            fired_.push_back(id);
        });
        server_.setValue([this](const std::string& id, double value) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread_);
            set_.emplace_back(id, value);
        });
        start();
    }
    // Stopping first lets the same helper serve as the first start and as a restart. Both ports
    // are asked for as 0, so they may change with each start and must be read again afterwards.
    // The push timer started here is the one pending timer that the tests add to their counts.
    void start() {
        server_.stop();
        server_.startHTTP();
        server_.startWebSocket();
        server_.startPushTimer();
        ASSERT_NE(server_.httpPort(), 0);
        ASSERT_NE(server_.webSocketPort(), 0);
    }

    // A connection to `port` from `source`, one of the loopback addresses.
    static std::unique_ptr<QTcpSocket> connectFrom(const QString& source, quint16 port) {
        // Binding before connecting fixes the address the server sees as the peer, which needs a
        // system that lets sockets bind to addresses such as 127.0.0.2. A successful connect only
        // means the system completed it; the server may not have taken the connection in yet, so
        // tests that depend on that wait for its timer.
        auto socket = std::make_unique<QTcpSocket>();
        EXPECT_TRUE(socket->bind(QHostAddress(source)));
        socket->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket->waitForConnected(20000));
        return socket;
    }
    // Whether the server closes `socket` within `seconds` of real time.
    static bool closedWithin(QTcpSocket& socket, double seconds) {
        // The deadline uses the steady clock, not the manual one. waitForReadyRead() drives the
        // socket without an event loop and is what notices the close; reading the data away keeps
        // a push from being mistaken for an end.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (socket.state() == QAbstractSocket::ConnectedState &&
               std::chrono::steady_clock::now() < deadline) {
            socket.waitForReadyRead(20);
            socket.readAll();
        }
        return socket.state() != QAbstractSocket::ConnectedState;
    }
    // A WebSocket upgraded over a connection from `source`; null when the server refused it.
    std::unique_ptr<QTcpSocket> webSocketFrom(const QString& source) {
        // The handshake is done by hand on a plain socket, so many clients can be held open from
        // chosen source addresses without running the event loop.
        auto socket = connectFrom(source, server_.webSocketPort());
        socket->write(kUpgrade);
        QByteArray answer;
        // The answer may come in parts, so reading goes on until the blank line that ends its
        // header, a close or the deadline.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!answer.contains("\r\n\r\n") && std::chrono::steady_clock::now() < deadline &&
               socket->state() == QAbstractSocket::ConnectedState) {
            socket->waitForReadyRead(20);
            answer += socket->readAll();
        }
        // 101 is the status of an accepted upgrade. A 403 or a bare close both end here as null.
        if (!answer.startsWith("HTTP/1.1 101")) return nullptr;
        return socket;
    }

    // Sends the pieces `gap` apart and reads until the server closes.
    HttpAnswer request(const std::vector<QByteArray>& pieces,
                       std::chrono::milliseconds gap = std::chrono::milliseconds(0),
                       const QString& source = "127.0.0.1") {
        // This thread blocks in the socket calls and sleeps between pieces without processing
        // events, so a server that needed the test's event loop to answer would fail here.
        auto socket = connectFrom(source, server_.httpPort());
        for (const auto& piece : pieces) {
            socket->write(piece);
            socket->waitForBytesWritten(5000);
            if (gap.count()) std::this_thread::sleep_for(gap);
        }
        return readToClose(*socket);
    }
    // The answer is complete only when the server closes, so a connection left open for 20 seconds
    // is reported as a failure and not just returned short.
    static HttpAnswer readToClose(QTcpSocket& socket) {
        HttpAnswer answer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (socket.state() == QAbstractSocket::ConnectedState &&
               std::chrono::steady_clock::now() < deadline) {
            socket.waitForReadyRead(100);
            answer.bytes += socket.readAll();
        }
        // When the socket was already closed on entry the loop never runs, and this read still
        // collects what was buffered.
        answer.bytes += socket.readAll();
        EXPECT_NE(socket.state(), QAbstractSocket::ConnectedState) << "the server kept it open";
        return answer;
    }
    // Each extra header must bring its own line end, because the final one added here forms the
    // blank line that ends the request.
    QByteArray get(const QByteArray& target, const QByteArray& headers = {}) {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
    }
    QString auth(const std::string& token) const {
        return QString::fromStdString(Json{{"auth", token}}.dump());
    }
    // Opens a client and authorises it; its first message is the state sent at once.
    void authorise(Client& client) {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with a
        // client that is not authorised.
        ASSERT_TRUE(client.open(server_.webSocketPort()));
        client.send(auth(token_));
        ASSERT_TRUE(client.waitMessages(1));
    }

    // A complete handshake without an Origin header. webSocketFrom() writes it whole, while the
    // handshake limit test sends only its first bytes.
    static constexpr const char* kUpgrade =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    // Taken while the fixture is built, so it names the thread the closures are expected on.
    const std::thread::id mainThread_ = std::this_thread::get_id();
    const std::string token_ = makeRemoteToken();
    // The clock, the timer queue and the Qt queue come before server_, which is built from them,
    // so they also outlive it.
    ManualHostClock clock_;
    test::LockedManualMainQueue timers_{clock_};
    QtMainQueue main_;
    RemoteServer server_{main_, timers_, clock_, {QHostAddress(QHostAddress::LocalHost), 0, 0}};
    int builds_ = 0;
    std::vector<std::string> fired_;
    std::vector<std::pair<std::string, double>> set_;
};

TEST_F(RemoteServerTest, ThePageNeedsTheTokenInTheQuery) {
    const QByteArray k = QByteArray::fromStdString(token_);
    struct Row {
        QByteArray request;
        int status;
    };
    // Only a k parameter in the request's own query counts: it may follow other parameters and the
    // path does not matter, but the same text in a Referer header gives no access.
    const Row rows[] = {
        {get("/?k=" + k), 200},
        {get("/x?a=1&k=" + k), 200},
        {get("/"), 403},
        {get("/", "Referer: http://127.0.0.1/?k=" + k + "\r\n"), 403},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.request.toStdString());
        const auto answer = request({row.request});
        ASSERT_EQ(answer.status(), row.status);
        EXPECT_EQ(answer.header("Connection"), "close");
        EXPECT_EQ(answer.header("Cache-Control"), "no-store");
        EXPECT_EQ(answer.header("Referrer-Policy"), "no-referrer");
        EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(answer.header("Content-Type"), "text/html; charset=utf-8");
        // The refusal carries the same headers as the page, so this and the checks above hold for
        // both kinds of row.
        EXPECT_EQ(answer.header("Content-Length").toLongLong(), answer.body().size());
        if (row.status == 403) {
            EXPECT_EQ(answer.body().size(), 83);
            EXPECT_EQ(answer.body().toStdString(), kRemoteForbiddenBody);
        } else {
            // The page depends on the WebSocket port of this run and on the token, so the expected
            // text is built from both instead of being a constant.
            EXPECT_EQ(answer.body().toStdString(),
                      RemoteServer::pageHTML(server_.webSocketPort(), token_));
        }
    }
}

TEST_F(RemoteServerTest, ARequestIsReadUpToTheEndOfItsHeaderWithinLimits) {
    const QByteArray whole = get("/?k=" + QByteArray::fromStdString(token_));
    // The cuts fall after 10 and 30 bytes, and the pauses make it likely that the server sees an
    // unfinished header twice. It has to collect the pieces and judge the request only once the
    // blank line is there.
    EXPECT_EQ(
        request({whole.left(10), whole.mid(10, 20), whole.mid(30)}, std::chrono::milliseconds(100))
            .status(),
        200);

    // The token is right and the header does end, so the refusal can only come from the 20000
    // bytes of padding.
    const QByteArray huge = "GET /?k=" + QByteArray::fromStdString(token_) +
                            " HTTP/1.1\r\nX-Pad: " + QByteArray(20000, 'a') + "\r\n\r\n";
    EXPECT_EQ(request({huge}).status(), 403);

    // A request line with bytes that are not valid UTF-8 gets a bare close, without even the 403
    // answer.
    EXPECT_TRUE(request({"GET /\xff\xfe HTTP/1.1\r\n\r\n"}).bytes.isEmpty());

    // A header that never ends is refused after five seconds. The limits of the requests above
    // are cancelled just after they close; only the push timer is left.
    ASSERT_TRUE(test::waitUntil([&] { return timers_.pendingCount() == 1; }));
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, server_.httpPort());
    ASSERT_TRUE(slow.waitForConnected(20000));
    // The request stops in the middle of the query and no blank line follows, so only the time
    // limit can end it.
    slow.write("GET /?k=");
    slow.waitForBytesWritten(5000);
    ASSERT_TRUE(timers_.waitForPending(2));  // the push timer and this request's limit
    timers_.advance(5);
    EXPECT_EQ(readToClose(slow).status(), 403);
}

TEST_F(RemoteServerTest, UnauthorisedOrWrongMessagesCloseTheConnection) {
    Client early;
    ASSERT_TRUE(early.open(server_.webSocketPort()));
    // A well-formed command is no help before authorising: the connection is closed and the
    // command dropped.
    early.send(R"({"type":"fire","id":"A"})");
    EXPECT_TRUE(early.waitClosed());

    Client number;
    ASSERT_TRUE(number.open(server_.webSocketPort()));
    number.send(R"({"auth":123})");
    EXPECT_TRUE(number.waitClosed());

    Client authed;
    authorise(authed);
    // Authorising again with a wrong token costs an accepted client its connection. The token has
    // the usual 22 characters, so it fails by comparison and not by length.
    authed.send(auth("AAAAAAAAAAAAAAAAAAAAAA"));
    EXPECT_TRUE(authed.waitClosed());
    // A command wrongly let through would reach fired_ only by way of the event loop. Without this
    // wait the empty list would prove nothing.
    test::processEventsFor(0.1);
    EXPECT_TRUE(fired_.empty());
}

TEST_F(RemoteServerTest, StateGoesAtOnceOnAuthAndEveryTickToAuthorisedClientsOnly) {
    Client stranger;
    ASSERT_TRUE(stranger.open(server_.webSocketPort()));
    // Two timers are the push timer and the limit on the unauthorised client. Advancing before the
    // second exists could tick without any client and build nothing.
    ASSERT_TRUE(timers_.waitForPending(2));  // the server has taken it in
    // With only an unauthorised client the state is built every tick and sent to nobody.
    for (int tick = 1; tick <= 2; ++tick) {
        // Each second brings one tick. With the later one, three seconds pass in all, which stays
        // below the ten a silent client is allowed.
        timers_.advance(1);
        ASSERT_TRUE(test::processEventsUntil([&] { return builds_ == tick; }, 20));
    }

    Client member;
    authorise(member);  // before any further tick
    // Two builds came from the ticks and the third from authorising. No timer was advanced in
    // between, so the first message cannot be a regular push.
    EXPECT_EQ(builds_, 3);
    const auto state = Json::parse(member.received[0].toStdString());
    // The provider sets only the deck and the tiles, so the 8 columns are what is sent when it
    // gives no number.
    EXPECT_EQ(state, (Json{{"type", "state"},
                           {"deck", "Show 1"},
                           {"tiles", Json::array({{{"id", "A"}, {"label", "TAKE"}}})},
                           {"cols", 8}}));
    timers_.advance(1);
    ASSERT_TRUE(member.waitMessages(2));
    // Leaves time for a state wrongly sent to the stranger to arrive before its list is checked.
    test::processEventsFor(0.1);
    EXPECT_TRUE(stranger.received.empty());
    EXPECT_FALSE(stranger.closed);
}

TEST_F(RemoteServerTest, FireAndSetReachTheClosuresAndBadMessagesAreIgnored) {
    Client member;
    authorise(member);
    // Once authorised, a client may send broken JSON, a non-object, an unknown or absent type, or
    // an id or value that is absent or of the wrong kind, and keeps its connection. Before
    // authorising the same input would close it.
    for (const char* ignored :
         {"not json", "[1,2]", R"({"type":"jump","id":"A"})", R"({"type":"fire"})",
          R"({"type":"fire","id":7})", R"({"type":"set","id":"B","value":"high"})",
          R"({"type":"set","id":"B"})", R"({"id":"A"})"}) {
        member.send(ignored);
    }
    member.send(R"({"type":"fire","id":"A"})");
    member.send(R"({"type":"set","id":"B","value":0.25})");
    // Messages on one connection arrive in order, so once the last one has taken effect all
    // earlier ones have been dealt with. The fired list can then be checked without a further
    // wait, and a bad set let through would stand first in set_.
    ASSERT_TRUE(test::processEventsUntil([&] { return set_.size() == 1; }, 20));
    EXPECT_EQ(fired_, std::vector<std::string>{"A"});
    EXPECT_EQ(set_[0], (std::pair<std::string, double>{"B", 0.25}));
    EXPECT_FALSE(member.closed);
}

TEST_F(RemoteServerTest, StopClosesEveryClientAndARestartStartsEmpty) {
    Client member, stranger;
    authorise(member);
    ASSERT_TRUE(stranger.open(server_.webSocketPort()));
    server_.stop();
    EXPECT_TRUE(member.waitClosed());
    EXPECT_TRUE(stranger.waitClosed());
    // start() calls stop() once more, so stopping a server that is already stopped has to do no
    // harm.
    start();
    const int before = builds_;
    // A tick falls due here. If the restarted server still counted the old clients, it would build
    // a state for them.
    timers_.advance(1);
    test::processEventsFor(0.2);
    EXPECT_EQ(builds_, before);  // no clients, nothing built
    // The token was not set again, so it has to survive the stop, as do the closures.
    Client next;
    authorise(next);
}

TEST(RemoteToken, OnlyLongRandomTokensAreAccepted) {
    const auto token = makeRemoteToken();
    EXPECT_EQ(token.size(), 22u);
    EXPECT_TRUE(isAcceptableRemoteToken(token));
    EXPECT_NE(makeRemoteToken(), token);
    struct Row {
        std::string token;
        bool accepted;
    };
    // A token must have exactly 22 characters, and + and / are refused even at that length. The
    // row ending in a hyphen and an underscore has 21 letters before them, 23 characters in all,
    // so its length already rules it out. Twenty-two equal letters pass, so only the form is
    // checked, not how random the token looks.
    const Row rows[] = {
        {std::string(22, 'a'), true},
        {"abcdefghijklmnopqrstu-_", false},
        {std::string(21, 'a'), false},
        {std::string(23, 'a'), false},
        {std::string(21, 'a') + "+", false},
        {std::string(21, 'a') + "/", false},
        {"", false},
        {"abc234", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.token);
        EXPECT_EQ(isAcceptableRemoteToken(row.token), row.accepted);
    }
    EXPECT_TRUE(remoteTokensEqual(token, token));
    // A shorter token that matches as far as it goes is still unequal. The next pair has equal
    // lengths and differs only in the last character, so the comparison has to reach the end.
    EXPECT_FALSE(remoteTokensEqual(token.substr(0, 21), token));
    EXPECT_FALSE(remoteTokensEqual(std::string(22, 'a'), std::string(21, 'a') + "b"));
}

TEST_F(RemoteServerTest, WeakTokensAuthoriseNothing) {
    for (const std::string weak : {"", "abc234"}) {
        SCOPED_TRACE(weak);
        // The server is given an unacceptable token and then offered exactly the same one, so the
        // match alone must not be enough on either listener.
        server_.setToken(weak);
        start();
        EXPECT_EQ(request({get("/?k=" + QByteArray::fromStdString(weak))}).status(), 403);
        // Here k= is part of the value of a and not a parameter of its own, so a plain search for
        // that text would wrongly find a token.
        EXPECT_EQ(request({get("/?a=k=")}).status(), 403);
        Client client;
        ASSERT_TRUE(client.open(server_.webSocketPort()));
        client.send(auth(weak));
        EXPECT_TRUE(client.waitClosed());
        clock_.advance(61);  // these failures must not lock the next round out
    }
}

TEST_F(RemoteServerTest, FiveFailuresLockThePeerOutForAMinute) {
    for (int failure = 0; failure < 5; ++failure) {
        ASSERT_EQ(request({get("/?k=wrong")}).status(), 403);
    }
    const QByteArray right = get("/?k=" + QByteArray::fromStdString(token_));
    EXPECT_TRUE(request({right}).bytes.isEmpty());  // closed on accept, token or not
    Client locked;
    // The failures were made on the page's listener, yet the WebSocket listener refuses the peer
    // too, so both share one count.
    locked.open(server_.webSocketPort());
    EXPECT_TRUE(locked.closed);
    // The lockout follows clock_, not real time, and is over when exactly 60 seconds have passed.
    clock_.advance(60);
    EXPECT_EQ(request({right}).status(), 200);
}

TEST_F(RemoteServerTest, ASilentConnectionIsClosedAfterTenSeconds) {
    Client silent;
    ASSERT_TRUE(silent.open(server_.webSocketPort()));
    ASSERT_TRUE(timers_.waitForPending(2));  // the push timer and its limit
    // Stops just short of the limit, so the close after the last 0.1 shows that it lies at ten
    // seconds and not earlier. The short real wait below gives a premature close time to arrive.
    timers_.advance(9.9);
    test::processEventsFor(0.1);
    EXPECT_FALSE(silent.closed);
    timers_.advance(0.1);
    EXPECT_TRUE(silent.waitClosed());
}

TEST_F(RemoteServerTest, WebSocketLimits) {
    {
        SCOPED_TRACE("origin");
        // A browser sends the origin of the page it loaded, which carries the HTTP port and not
        // the WebSocket one. Both spellings of the local host are accepted with it.
        const QString page = "http://127.0.0.1:" + QString::number(server_.httpPort());
        Client own(page);
        EXPECT_TRUE(own.open(server_.webSocketPort()));
        Client localhost("http://localhost:" + QString::number(server_.httpPort()));
        EXPECT_TRUE(localhost.open(server_.webSocketPort()));
        Client foreign("http://evil.example");
        EXPECT_FALSE(foreign.open(server_.webSocketPort()));
    }
    {
        SCOPED_TRACE("message size");
        Client member;
        authorise(member);
        // These are 66560 one-byte characters, 1 KiB more than 64 KiB. The client is authorised
        // and text that is not JSON would merely be ignored, so the close comes from the size.
        member.send(QString(65 * 1024, 'x'));
        EXPECT_TRUE(member.waitClosed());
    }
    {
        SCOPED_TRACE("seventeen clients");
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < 16; ++i) {
            clients.push_back(webSocketFrom("127.0.0." + QString::number(2 + i / 8)));
            ASSERT_TRUE(clients.back()) << i;
        }
        // The seventeenth uses an address without connections, so the limit on all WebSocket
        // clients refuses it and not the one per address.
        EXPECT_FALSE(webSocketFrom("127.0.0.4"));
        for (const auto& client : clients) EXPECT_FALSE(closedWithin(*client, 0.01));
    }
}

TEST_F(RemoteServerTest, OnlyAWrongTokenCountsAsAFailedAttempt) {
    // What a browser asks for besides the page, and requests that carry no token at all.
    for (int load = 0; load < 3; ++load) {
        for (const char* target : {"/favicon.ico", "/", "/apple-touch-icon.png?x=1"}) {
            ASSERT_EQ(request({get(target)}).status(), 403);
        }
        ASSERT_EQ(request({"garbage\r\n\r\n"}).status(), 403);
    }
    const QByteArray right = get("/?k=" + QByteArray::fromStdString(token_));
    EXPECT_EQ(request({right}).status(), 200);

    // A wrong token counts, in the query of any path.
    for (const char* target :
         {"/?k=", "/?k=wrong", "/favicon.ico?k=x", "/?a=1&k=wrong", "/?k=AAAAAAAAAAAAAAAAAAAAAA"}) {
        // These five are each a failure, whether the token is empty, short or of full length and
        // whatever the path, so together they just reach the lockout.
        ASSERT_EQ(request({get(target)}).status(), 403) << target;
    }
    EXPECT_TRUE(request({right}).bytes.isEmpty()) << "locked out";
}

TEST_F(RemoteServerTest, BeforeAuthorisingAnyOtherMessageClosesAndCountsAsAFailure) {
    // Each message goes over a new connection, since the first bad one closes it. The five
    // failures add up by peer address, so the sixth connection is refused before it says anything.
    for (const char* message :
         {"not json", "[1,2]", R"({"type":"fire","id":"A"})", R"({"auth":123})", "{}"}) {
        SCOPED_TRACE(message);
        Client client;
        ASSERT_TRUE(client.open(server_.webSocketPort()));
        client.send(message);
        EXPECT_TRUE(client.waitClosed());
    }
    test::processEventsFor(0.1);
    EXPECT_TRUE(fired_.empty());
    Client locked;
    EXPECT_FALSE(locked.open(server_.webSocketPort())) << "five failures lock the peer out";
}

TEST_F(RemoteServerTest, AWebSocketHandshakeNotDoneInFiveSecondsIsClosed) {
    const QByteArray upgrade(kUpgrade);
    struct Row {
        const char* name;
        int bytesPerSecond;
    };
    // The second row keeps sending, five bytes in all, which shows that the limit covers the whole
    // handshake and is not renewed by each byte.
    for (const auto& row : {Row{"silent", 0}, Row{"a byte a second", 1}}) {
        SCOPED_TRACE(row.name);
        auto socket = connectFrom("127.0.0.1", server_.webSocketPort());
        ASSERT_TRUE(timers_.waitForPending(2));  // the push timer and the handshake's limit
        for (int second = 0; second < 5; ++second) {
            if (row.bytesPerSecond) {
                socket->write(upgrade.mid(second, 1));
                socket->waitForBytesWritten(5000);
            }
            // Four steps of 1 and one of 0.9 make 4.9 seconds, when the socket must still be open.
            // The 0.1 after the check completes the five.
            timers_.advance(second < 4 ? 1 : 0.9);
        }
        EXPECT_FALSE(closedWithin(*socket, 0.2));
        timers_.advance(0.1);
        EXPECT_TRUE(closedWithin(*socket, 20));
    }
    // Two handshakes that ran out of time must not keep the peer from connecting and authorising.
    Client member;
    authorise(member);
}

// Idle and half-open connections count too: a peer that holds sockets open uses up its share.
TEST_F(RemoteServerTest, ConnectionsAreLimitedPerAddressAndInAll) {
    const quint16 ports[] = {server_.httpPort(), server_.webSocketPort()};
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // The sockets alternate between the two ports, four on each, so the share of eight per address
    // is counted over both listeners together. That is why a ninth is turned away on either port.
    for (int i = 0; i < 8; ++i) idle.push_back(connectFrom("127.0.0.2", ports[i % 2]));
    // Each has its time limit once the server has taken it in; the push timer is the other.
    ASSERT_TRUE(timers_.waitForPending(1 + 8));
    for (const auto port : ports) {
        SCOPED_TRACE(port);
        auto ninth = connectFrom("127.0.0.2", port);
        EXPECT_TRUE(closedWithin(*ninth, 20));
    }
    for (const auto& socket : idle) EXPECT_FALSE(closedWithin(*socket, 0.01));
    const QByteArray right = get("/?k=" + QByteArray::fromStdString(token_));
    EXPECT_EQ(request({right}, {}, "127.0.0.3").status(), 200) << "other peers are served";

    // The server learns of the close only after a while, so the request is repeated until it gets
    // the place. It then closes too, and the address is back at seven.
    idle.pop_back();
    EXPECT_TRUE(test::waitUntil([&] { return request({right}, {}, "127.0.0.2").status() == 200; }))
        << "a place given back is taken again";

    // Sixty-four connections in all, from as many peers as it takes.
    for (int peer = 3; idle.size() < 64; ++peer) {
        idle.push_back(connectFrom("127.0.0." + QString::number(peer), ports[peer % 2]));
    }
    // The extra connection may be tried only when all 64 have been taken in; otherwise it could
    // still find a place.
    ASSERT_TRUE(timers_.waitForPending(1 + 64));
    for (const auto port : ports) {
        // This address has no connection yet, so only the total can turn it away.
        auto another = connectFrom("127.0.0.99", port);
        EXPECT_TRUE(closedWithin(*another, 20));
    }
    idle.clear();
    EXPECT_TRUE(
        test::waitUntil([&] { return request({right}, {}, "127.0.0.99").status() == 200; }));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// A start whose listener finds its port taken says where and why; a stop forgets it.
TEST(RemoteServerStartError, ATakenPortIsReportedUntilTheNextGoodStart) {
    test::ensureCoreApplication();
    ManualHostClock clock;
    test::LockedManualMainQueue timers{clock};
    QtMainQueue main;
    // Listens on a port the system chose and holds it for the whole test, so a second listener
    // cannot have it.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    const quint16 taken = squatter.serverPort();
    struct Case {
        const char* name;
        quint16 httpPort, webSocketPort;
    };
    // Each listener in turn gets the taken port while the other may choose a free one, so exactly
    // one of the two starts fails.
    const Case cases[] = {{"page", taken, 0}, {"WebSocket", 0, taken}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteServer server(main, timers, clock,
                            {QHostAddress(QHostAddress::LocalHost), c.httpPort, c.webSocketPort});
        server.setToken(makeRemoteToken());
        server.startHTTP();
        server.startWebSocket();
        // In the first case the WebSocket listener starts after the page's listener has failed,
        // and that success must not wipe out the error.
        ASSERT_TRUE(server.startError());
        EXPECT_TRUE(server.startError()->starts_with("127.0.0.1:" + std::to_string(taken) + " — "))
            << *server.startError();
        EXPECT_GT(server.startError()->size(), std::string("127.0.0.1:1 — ").size());
        server.stop();
        EXPECT_FALSE(server.startError());
    }
    // With both ports left to the system nothing is taken, so two successful starts have to leave
    // no error.
    RemoteServer free(main, timers, clock, {QHostAddress(QHostAddress::LocalHost), 0, 0});
    free.startHTTP();
    free.startWebSocket();
    EXPECT_FALSE(free.startError());
}

}  // namespace
}  // namespace qm
