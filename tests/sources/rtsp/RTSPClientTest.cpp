/*
 * Drives an RTSP client through whole conversations with a scripted server and checks what it
 * sends, when it reconnects and what it leaves behind. A test waits for a numbered request, checks
 * it and sends a canned answer, which leads the client to its next request. The client works on
 * its own queue but puts its timers on a main queue, in most tests a manual one, so a timer has to
 * be seen pending before the clock is advanced. Clients are released while the scheduler they use
 * still exists.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "LockedManualMainQueue.h"
#include "LogCapture.h"
#include "ScriptedRtspServer.h"
#include "WaitUntil.h"
#include "sources/RTSPSource.h"
#include "sources/rtsp/RTSPClient.h"

namespace qm {
namespace {

using test::ScriptedRtspServer;

// Content-Length is added for a non-empty body, so `headers` should not carry one as well. With
// kSdp, 72 bytes long, the line reads "Content-Length: 72"; without a body the text ends at the
// blank line.
std::string answer(const std::string& status, const std::vector<std::string>& headers = {},
                   const std::string& body = "") {
    std::string text = "RTSP/1.0 " + status + "\r\n";
    for (const auto& header : headers) text += header + "\r\n";
    if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

const std::string kSdp =
    "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:trackID=1\r\n";

std::string firstLine(const std::string& request) { return request.substr(0, request.find('\r')); }

// Stops a client and waits until it is gone. Its own queue may still hold it for a moment, and
// its destructor cancels timers on the main queue, which must still exist then.
void release(std::shared_ptr<RTSPClient>& client) {
    // TearDown() passes client_ even when a test made no client of its own there.
    if (!client) return;
    client->stop();
    // The weak pointer watches the client without keeping it alive. `client` is a reference, so
    // reset() clears the caller's own pointer, which would otherwise hold the client for the whole
    // wait.
    std::weak_ptr<RTSPClient> weak = client;
    client.reset();
    EXPECT_TRUE(test::waitUntil([&] { return weak.expired(); })) << "the client stayed alive";
}

// Tests that loop over cases leave client_ null and make a client and server per case, but they
// share scheduler_, so a timer left by one case would show up in the next.
class RTSPClientTest : public ::testing::Test {
  protected:
    void startClient(const std::string& userInfo = "") {
        client_ = RTSPClient::create(server_.url(userInfo), scheduler_, [](PixelBufferRef) {});
        client_->start();
    }
    // Waits for request `index` and checks its first line.
    std::string expectRequest(std::size_t index, const std::string& line) {
        auto request = server_.request(index);
        EXPECT_TRUE(request) << "no request " << index << ", expected " << line;
        // Indexes start at 0 and go on counting over reconnects. The checks are non-fatal, so a
        // missing request gives an empty string here instead of a dereferenced empty optional.
        if (!request) return {};
        EXPECT_EQ(firstLine(*request), line);
        return *request;
    }
    // Runs the client up to its PLAY: OPTIONS, DESCRIBE, SETUP answered 200.
    void negotiateUpToPlay() {
        // Awaiting a request before answering it keeps an answer from arriving ahead of its
        // request. PLAY is left to the caller, as request 3.
        expectRequest(0, "OPTIONS " + server_.url() + " RTSP/1.0");
        server_.send(answer("200 OK"));
        expectRequest(1, "DESCRIBE " + server_.url() + " RTSP/1.0");
        server_.send(answer("200 OK", {}, kSdp));
        expectRequest(2, "SETUP " + server_.url() + "/trackID=1 RTSP/1.0");
        server_.send(answer("200 OK", {"Session: 9F3A;timeout=60"}));
    }
    void TearDown() override { release(client_); }

    // Declared first because scheduler_ is built from it and members are initialised in order of
    // declaration.
    ManualHostClock clock_;
    test::LockedManualMainQueue scheduler_{clock_};
    ScriptedRtspServer server_;
    std::shared_ptr<RTSPClient> client_;
};

// Whole requests are compared, so a changed header order or an additional header fails here. CSeq
// grows by one per request, keep-alives included, and the Session goes back without its parameter:
// "9F3A;timeout=60" returns as "9F3A".
TEST_F(RTSPClientTest, SendsTheRequestSequenceByteForByte) {
    startClient();
    const std::string url = server_.url();
    EXPECT_EQ(server_.request(0),
              "OPTIONS " + url + " RTSP/1.0\r\nCSeq: 1\r\nUser-Agent: Quillmarrow\r\n\r\n");
    server_.send(answer("200 OK", {"CSeq: 1", "Public: OPTIONS, DESCRIBE, SETUP, PLAY"}));
    EXPECT_EQ(server_.request(1), "DESCRIBE " + url +
                                      " RTSP/1.0\r\nCSeq: 2\r\nUser-Agent: Quillmarrow\r\n"
                                      "Accept: application/sdp\r\n\r\n");
    server_.send(answer("200 OK", {"Content-Base: " + url + "/"}, kSdp));
    EXPECT_EQ(server_.request(2),
              "SETUP " + url +
                  "/trackID=1 RTSP/1.0\r\nCSeq: 3\r\nUser-Agent: Quillmarrow\r\n"
                  "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n");
    server_.send(answer("200 OK", {"Session: 9F3A;timeout=60"}));
    EXPECT_EQ(server_.request(3), "PLAY " + url +
                                      " RTSP/1.0\r\nCSeq: 4\r\nUser-Agent: Quillmarrow\r\n"
                                      "Session: 9F3A\r\nRange: npt=0.000-\r\n\r\n");
    server_.send(answer("200 OK"));

    ASSERT_TRUE(scheduler_.waitForPending(1));  // the keep-alive timer
    // The keep-alive is due 25 seconds after it was posted: at 24.9 it is still pending, and the
    // last 0.1 sends request 4.
    scheduler_.advance(24.9);
    EXPECT_EQ(scheduler_.pendingCount(), 1u);
    scheduler_.advance(0.1);
    EXPECT_EQ(server_.request(4), "GET_PARAMETER " + url +
                                      " RTSP/1.0\r\nCSeq: 5\r\nUser-Agent: Quillmarrow\r\n"
                                      "Session: 9F3A\r\n\r\n");
    server_.send(answer("451 Parameter Not Understood"));  // ignored
    // The error status must neither end the session nor stop the timer; the next keep-alive goes
    // out over the same connection.
    ASSERT_TRUE(scheduler_.waitForPending(1));
    scheduler_.advance(25);
    expectRequest(5, "GET_PARAMETER " + url + " RTSP/1.0");
    EXPECT_EQ(server_.connectionCount(), 1u);
}

// Each exchange writes some bytes and then looks for the request they should lead to. How the
// client understood an SDP shows in the URL of the SETUP that follows.
TEST_F(RTSPClientTest, EdgeCasesOfTheConversation) {
    struct Exchange {
        std::vector<std::string> writes;  // sent apart, each as its own write
        std::string nextLine;             // the first line of the request that follows
        std::string nextHeader = {};      // a line that request must hold
    };
    struct Case {
        const char* name;
        std::vector<Exchange> exchanges;
    };
    // Written against `server_`'s URL; each case runs against a fresh server of its own.
    const std::string url = server_.url();
    const std::string describe = "DESCRIBE " + url + " RTSP/1.0";
    // 111 bytes, 39 of head and 72 of SDP. The split case cuts them at 25, inside the name
    // "Content-Length", and at 65, 26 bytes into the body.
    const std::string describeAnswer = answer("200 OK", {}, kSdp);
    const std::string setup = "SETUP " + url + "/trackID=1 RTSP/1.0";
    // The explicit length 4 is needed because the third byte is zero, where a plain literal would
    // end. The frame is "$", channel 1, a two-byte length of 2, then "ab".
    const std::string rtcp = std::string("$\x01\x00\x02", 4) + "ab";
    // In the ANNOUNCE case the unsolicited request uses up the pending OPTIONS, so the 200 after
    // it counts for DESCRIBE. That 200 has no body and hence no control value, and SETUP goes to
    // the bare URL.
    const std::vector<Case> cases = {
        {"a 404 to OPTIONS is followed by DESCRIBE", {{{answer("404 Not Found")}, describe}}},
        {"an answer split over reads",
         {{{answer("200 OK")}, describe},
          {{describeAnswer.substr(0, 25), describeAnswer.substr(25, 40), describeAnswer.substr(65)},
           setup}}},
        {"two answers in one read", {{{answer("200 OK") + describeAnswer}, setup}}},
        {"content-length in any letter case",
         {{{answer("200 OK")}, describe},
          {{"RTSP/1.0 200 OK\r\ncontent-LENGTH: " + std::to_string(kSdp.size()) + "\r\n\r\n" +
            kSdp},
           setup}}},
        {"a Session with a timeout",
         {{{answer("200 OK") + describeAnswer}, setup},
          {{answer("200 OK", {"Session: 12345678;timeout=60"})},
           "PLAY " + url + " RTSP/1.0",
           "Session: 12345678"}}},
        {"a Content-Base without a slash is joined with one",
         {{{answer("200 OK") + answer("200 OK", {"Content-Base: rtsp://10.1.1.1/live"}, kSdp)},
           "SETUP rtsp://10.1.1.1/live/trackID=1 RTSP/1.0"}}},
        {"a Content-Location when there is no Content-Base",
         {{{answer("200 OK") + answer("200 OK", {"Content-Location: rtsp://10.1.1.1/loc/"}, kSdp)},
           "SETUP rtsp://10.1.1.1/loc/trackID=1 RTSP/1.0"}}},
        {"\"*\" gives the base URL",
         {{{answer("200 OK") + answer("200 OK", {}, "m=video 0 RTP/AVP 96\r\na=control:*\r\n")},
           "SETUP " + url + " RTSP/1.0"}}},
        {"an absolute control value is used unchanged",
         {{{answer("200 OK") +
            answer("200 OK", {}, "m=video 0 RTP/AVP 96\r\na=control:RTSP://cam:8554/v\r\n")},
           "SETUP RTSP://cam:8554/v RTSP/1.0"}}},
        {"two video sections: the later wins",
         {{{answer("200 OK") + answer("200 OK", {},
                                      "m=video 0 RTP/AVP 96\na=control:first\n"
                                      "m=video 0 RTP/AVP 97\na=control:second\n"
                                      "m=audio 0 RTP/AVP 0\na=control:audio\n")},
           "SETUP " + url + "/second RTSP/1.0"}}},
        {"an unsolicited request consumes the oldest pending one",
         {{{"ANNOUNCE " + url + " RTSP/1.0\r\nCSeq: 1\r\n\r\n"}, describe},
          {{answer("200 OK")}, "SETUP " + url + " RTSP/1.0"}}},
        {"3,000 bytes of text before a $ are dropped",
         {{{std::string(3000, 'z') + rtcp + answer("200 OK")}, describe}}},
        {"interleaved frames around an answer", {{{rtcp + answer("200 OK") + rtcp}, describe}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRtspServer fresh;
        auto client = RTSPClient::create(fresh.url(), scheduler_, [](PixelBufferRef) {});
        client->start();
        auto optionsRequest = fresh.request(0);
        ASSERT_TRUE(optionsRequest);
        EXPECT_EQ(firstLine(*optionsRequest), "OPTIONS " + fresh.url() + " RTSP/1.0");
        std::size_t index = 1;
        for (const auto& exchange : c.exchanges) {
            for (const auto& bytes : exchange.writes) {
                std::string adjusted = bytes;
                // The table was written with the URL of server_, which is swapped here for that of
                // this case's server. The swap can change the length of the text, so a body
                // covered by Content-Length must not contain the URL.
                for (auto at = adjusted.find(url); at != std::string::npos;
                     at = adjusted.find(url, at)) {
                    adjusted.replace(at, url.size(), fresh.url());
                }
                fresh.send(adjusted);
                // Makes it likely that the client reads the pieces apart; joined, they would not
                // exercise the split.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::string expectedLine = exchange.nextLine;
            if (auto at = expectedLine.find(url); at != std::string::npos) {
                expectedLine.replace(at, url.size(), fresh.url());
            }
            // Requests that the same write also answered come first.
            std::optional<std::string> next;
            // If one write answers both OPTIONS and DESCRIBE, request 1 is DESCRIBE and is passed
            // over, and request 2 is the expected SETUP. `index` ends one past the match, where
            // the next exchange goes on. A request that does not come ends the loop with an empty
            // `next`.
            while ((next = fresh.request(index++)) && firstLine(*next) != expectedLine) {
            }
            ASSERT_TRUE(next) << "expected " << expectedLine;
            if (!exchange.nextHeader.empty()) {
                // The line breaks on both sides demand the whole line, so a Session still followed
                // by ";timeout=60" would fail.
                EXPECT_NE(next->find("\r\n" + exchange.nextHeader + "\r\n"), std::string::npos)
                    << *next;
            }
        }
        release(client);
    }
}

// Credentials are held back at first, added after the 401, and then sent from the first request of
// the second connection. Otherwise the reconnect starts afresh: CSeq is 1 again and the old
// Session is gone.
TEST_F(RTSPClientTest, CredentialsAreUsedOnlyAfterAChallengeAndSurviveReconnects) {
    startClient("admin:s3cret@");
    const auto first = expectRequest(0, "OPTIONS " + server_.url() + " RTSP/1.0");
    EXPECT_EQ(first.find("admin"), std::string::npos);
    EXPECT_EQ(first.find("Authorization"), std::string::npos);
    server_.send(answer("200 OK"));
    expectRequest(1, "DESCRIBE " + server_.url() + " RTSP/1.0");
    server_.send(answer("401 Unauthorized", {"WWW-Authenticate: Basic realm=\"cam\""}));
    const auto retried = expectRequest(2, "DESCRIBE " + server_.url() + " RTSP/1.0");
    // The retry is a new request with its own CSeq, 3, and not a repeated 2.
    EXPECT_NE(retried.find("CSeq: 3\r\n"), std::string::npos);
    EXPECT_NE(retried.find("\r\nAuthorization: Basic YWRtaW46czNjcmV0\r\nAccept"),
              std::string::npos)
        << retried;
    server_.send(answer("200 OK", {}, kSdp));
    expectRequest(3, "SETUP " + server_.url() + "/trackID=1 RTSP/1.0");
    server_.send(answer("200 OK", {"Session: 77"}));
    const auto play = expectRequest(4, "PLAY " + server_.url() + " RTSP/1.0");
    EXPECT_NE(play.find("\r\nSession: 77\r\n"), std::string::npos);

    server_.dropConnection();  // the camera goes away before it answers
    // The client notices the drop on its own queue. If the clock moved before the reconnect was
    // posted, the 4 seconds would count from the later time.
    ASSERT_TRUE(scheduler_.waitForPending(1));
    scheduler_.advance(3.9);
    EXPECT_EQ(server_.connectionCount(), 1u);
    scheduler_.advance(0.1);
    const auto again = expectRequest(5, "OPTIONS " + server_.url() + " RTSP/1.0");
    EXPECT_EQ(again, "OPTIONS " + server_.url() +
                         " RTSP/1.0\r\nCSeq: 1\r\nUser-Agent: Quillmarrow\r\n"
                         "Authorization: Basic YWRtaW46czNjcmV0\r\n\r\n");
    EXPECT_EQ(server_.connectionCount(), 2u);
}

// A 401 to the request that already carried credentials is final for this connection: the client
// logs it, closes and starts over 4 seconds later instead of answering the same challenge again.
TEST_F(RTSPClientTest, ASecondRefusalIsLoggedAndRetriedFourSecondsLater) {
    test::LogCapture log;
    startClient("admin:wrong@");
    expectRequest(0, "OPTIONS " + server_.url() + " RTSP/1.0");
    server_.send(answer("200 OK"));
    expectRequest(1, "DESCRIBE " + server_.url() + " RTSP/1.0");
    const std::string challenge = "WWW-Authenticate: Digest realm=\"cam\", nonce=\"abc\"";
    server_.send(answer("401 Unauthorized", {challenge}));
    const auto retried = expectRequest(2, "DESCRIBE " + server_.url() + " RTSP/1.0");
    // The expected value comes from digestAuthorization() itself, so this checks which inputs the
    // client uses, not the hash.
    EXPECT_NE(retried.find(
                  "Authorization: " +
                  digestAuthorization("DESCRIBE", server_.url(), "admin", "cam", "wrong", "abc") +
                  "\r\n"),
              std::string::npos);
    server_.send(answer("401 Unauthorized", {challenge}));
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::LogCapture::contains("RTSP DESCRIBE failed (401) for 127.0.0.1"); }));
    for (const auto& line : test::LogCapture::lines()) EXPECT_EQ(line.find("wrong"), line.npos);
    ASSERT_TRUE(server_.waitForClientClose());
    ASSERT_TRUE(scheduler_.waitForPending(1));
    scheduler_.advance(4);
    expectRequest(3, "OPTIONS " + server_.url() + " RTSP/1.0");
    EXPECT_EQ(server_.connectionCount(), 2u);
}

TEST_F(RTSPClientTest, FailedRequestsAndBrokenStreamsReconnectOnce) {
    struct Case {
        const char* name;
        std::string afterOptions;  // what answers DESCRIBE (or breaks the stream)
        // Null skips the log check, as in the two cases where the stream itself breaks.
        const char* logLine;
    };
    // The body that is not UTF-8 fails in spite of its good status, hence "(200)" in that log
    // line.
    const Case cases[] = {
        {"DESCRIBE refused", answer("404 Not Found"), "RTSP DESCRIBE failed (404) for 127.0.0.1"},
        {"a DESCRIBE body that is not UTF-8", answer("200 OK", {}, "v=0\xff\xfe"),
         "RTSP DESCRIBE failed (200) for 127.0.0.1"},
        {"a Content-Length of 2^31", "RTSP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\n",
         nullptr},
        {"a 10 MiB head", "RTSP/1.0 200 OK\r\nX: " + std::string(10 << 20, 'h'), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        ScriptedRtspServer server;
        auto client = RTSPClient::create(server.url(), scheduler_, [](PixelBufferRef) {});
        client->start();
        ASSERT_TRUE(server.request(0));
        server.send(answer("200 OK"));
        ASSERT_TRUE(server.request(1));
        server.send(c.afterOptions);
        ASSERT_TRUE(server.waitForClientClose());
        if (c.logLine) {
            EXPECT_TRUE(test::LogCapture::contains(c.logLine));
        }
        ASSERT_TRUE(scheduler_.waitForPending(1));
        EXPECT_EQ(scheduler_.pendingCount(), 1u);  // one reconnect, not two
        scheduler_.advance(4);
        ASSERT_TRUE(server.request(2));
        EXPECT_EQ(server.connectionCount(), 2u);
        release(client);
        // Runs whatever is due within 30 seconds on the shared scheduler_, since a leftover would
        // upset the next case's count of one pending item.
        scheduler_.advance(30);
    }
}

TEST_F(RTSPClientTest, AfterStopNothingIsSentAndNoTimerRuns) {
    startClient();
    negotiateUpToPlay();
    expectRequest(3, "PLAY " + server_.url() + " RTSP/1.0");
    server_.send(answer("200 OK"));
    ASSERT_TRUE(scheduler_.waitForPending(1));
    client_->stop();
    ASSERT_TRUE(server_.waitForClientClose());
    // Long enough for the 4-second reconnect and two 25-second keep-alives, so a timer that
    // survived stop() would show as another request or connection.
    scheduler_.advance(60);
    EXPECT_EQ(server_.requestCount(), 4u);
    EXPECT_EQ(server_.connectionCount(), 1u);
    EXPECT_EQ(scheduler_.pendingCount(), 0u);
}

TEST_F(RTSPClientTest, AUrlWithControlCharactersNeverConnects) {
    test::LogCapture log;
    // "%0D%0A" decodes to CR and LF, which could split a request into additional lines. The log
    // line marks the refusal, so the connection count is read after the decision was made.
    client_ = RTSPClient::create(server_.url("ad%0D%0Amin:pw@"), scheduler_, [](PixelBufferRef) {});
    client_->start();
    ASSERT_TRUE(test::waitUntil([&] {
        return test::LogCapture::contains("RTSP URL refused: it holds a control character");
    }));
    EXPECT_EQ(server_.connectionCount(), 0u);
    for (const auto& line : test::LogCapture::lines()) EXPECT_EQ(line.find("pw"), line.npos);
}

// A scheduler that can hold the client's posts at a gate, and counts every call that reaches it
// once it is sealed: what the owner of a real main queue does when it destroys that queue.
class GatedScheduler final : public MainQueue {
  public:
    explicit GatedScheduler(MainQueue& inner) : inner_(inner) {}
    // Goes through postAfter() so that both kinds of post meet the gate and are counted once.
    Token post(std::function<void()> work) override { return postAfter(0, std::move(work)); }
    Token postAfter(double seconds, std::function<void()> work) override {
        // Counted on arrival, before the gate: a post already held when seal() is called does not
        // count, but later calls do.
        noteCall();
        {
            std::unique_lock guard(lock_);
            // Announced before the wait so that waitForHeldPost() learns of the blocked caller.
            // The wait releases lock_, which lets setOpen() get in; with the gate open the caller
            // passes straight through.
            ++held_;
            changed_.notify_all();
            changed_.wait(guard, [&] { return open_; });
            --held_;
        }
        return inner_.postAfter(seconds, std::move(work));
    }
    void cancel(Token token) override {
        // Cancelling is counted but not gated, so it can go ahead while a post is held.
        noteCall();
        inner_.cancel(token);
    }

    void close() { setOpen(false); }
    void open() { setOpen(true); }
    bool waitForHeldPost() {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(5), [&] { return held_ > 0; });
    }
    void seal() { sealed_ = true; }
    int callsAfterSeal() const { return callsAfterSeal_; }

  private:
    void noteCall() {
        if (sealed_) ++callsAfterSeal_;
    }
    void setOpen(bool open) {
        std::lock_guard guard(lock_);
        open_ = open;
        // Held posts and waitForHeldPost() share this condition variable, so waking a single
        // waiter could pick the wrong one.
        changed_.notify_all();
    }

    MainQueue& inner_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = true;  // guarded by lock_
    int held_ = 0;      // guarded by lock_
    std::atomic<bool> sealed_{false};
    std::atomic<int> callsAfterSeal_{0};
};

// The application ends its main queue after its sources: a client whose last work still ran on
// its own queue after the source let it go used a queue that no longer existed.
TEST(RTSPSourceLifetimeTest, OnceStoppedAndDestroyedTheSourceLeavesNothingToRunOnTheMainQueue) {
    ManualHostClock clock;
    test::LockedManualMainQueue manual(clock);
    GatedScheduler scheduler(manual);
    ScriptedRtspServer server;
    auto source =
        std::make_unique<RTSPSource>("rtsp:camera", "Camera", server.url(), scheduler, clock);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(server.request(0));
    // The camera goes away; the client's reconnect is held on its way to the main queue, so the
    // client's queue is busy while the source stops.
    scheduler.close();
    server.dropConnection();
    ASSERT_TRUE(scheduler.waitForHeldPost());
    // A second thread has to open the gate, since stopping the source may wait for the client's
    // queue, which is blocked there. No ASSERT may stand between here and join(): it would return
    // from the test and destroy a joinable thread, which ends the process.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        scheduler.open();
    });
    source->stop();
    source.reset();
    // From here a call counts as use of a dead queue. Had the source returned while its client was
    // still held, the client's later calls, such as cancelling timers, would land after this
    // point.
    scheduler.seal();
    opener.join();
    // Timing out is the passing result; the 300 milliseconds give a late call time to appear.
    EXPECT_FALSE(test::waitUntil([&] { return scheduler.callsAfterSeal() > 0; },
                                 std::chrono::milliseconds(300)));
    // A reconnect left on the queue would run now and show as a second connection.
    manual.advance(60);
    EXPECT_EQ(scheduler.callsAfterSeal(), 0);
    EXPECT_EQ(server.connectionCount(), 1u);
}

// The reconnect delay on the real clock and the Qt main queue.
TEST(RTSPClientRealClockTest, ReconnectsFourSecondsAfterTheCameraGoesAway) {
    // QCoreApplication keeps a reference to argc, so the variable has to outlive it.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QtMainQueue scheduler;
    ScriptedRtspServer server;
    auto client = RTSPClient::create(server.url(), scheduler, [](PixelBufferRef) {});
    client->start();
    ASSERT_TRUE(server.request(0));
    server.dropConnection();
    const auto dropped = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // No event loop runs here, so the Qt queue's work is carried out by these calls.
            app.processEvents();
            return server.connectionCount() == 2;
        },
        std::chrono::seconds(10)));
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - dropped).count();
    // `dropped` is read just after the drop, so the measured time can fall slightly short of 4
    // seconds; 3.9 leaves room for that and for timer tolerance.
    EXPECT_GE(waited, 3.9);
    EXPECT_TRUE(server.request(1));
    release(client);
}

}  // namespace
}  // namespace qm
