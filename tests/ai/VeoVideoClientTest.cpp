/*
 * Drives the client's video generation against a scripted local HTTP server. A job is submitted
 * with a POST, the operation named in the answer is polled until it is done, and the clip is then
 * fetched from the address in the last answer. The fixture's clock moves by hand while the sockets
 * work in real time, so its tests must both pump events and advance the queue. The last test runs
 * the same path on Qt's own main queue.
 */
#include "AIClientFixture.h"
#include "TestCertificates.h"
#include "base/HostClock.h"

namespace qm {
namespace {

using test::ScriptedAnswer;

const QString kSubmit = "/gemini/v1beta/models/veo-3:predictLongRunning";
const QString kPoll = "/gemini/v1beta/models/veo-3/operations/op1";
const QString kFile = "/files/clip.mp4";

ScriptedAnswer pending() { return ScriptedAnswer::json(200, R"({"done":false})"); }

// The address goes into the JSON text as it is, without escaping, so it must not contain a quote
// or a backslash.
ScriptedAnswer finishedAt(const QString& address) {
    return ScriptedAnswer::json(
        200, QByteArray(R"({"done":true,"response":{"generateVideoResponse":{"generatedSamples":)"
                        R"([{"video":{"uri":")") +
                 address.toUtf8() + "\"}}]}}}");
}

class VeoVideoClientTest : public ::testing::Test {
  protected:
    // Members are built in the order they are declared, so the application object exists before
    // the server opens its sockets.
    struct App {
        App() { test::ensureCoreApplication(); }
    } app_;
    test::FakeAIProvider server_;
    ManualHostClock clock_;
    ManualMainQueue queue_{clock_};
    std::vector<QString> progress_;
    test::Awaited<QByteArray> video_;
    // Declared last because makeClient uses queue_ and server_, which must already exist. It is
    // also destroyed first, while the progress_ and video_ that its callbacks write to are still
    // alive.
    std::unique_ptr<AIServiceClient> client_ = makeClient({});

    std::unique_ptr<AIServiceClient> makeClient(QList<QSslCertificate> authorities) {
        AIEndpoints endpoints = test::endpointsAt(server_);
        endpoints.caCertificates = std::move(authorities);
        return std::make_unique<AIServiceClient>(queue_, endpoints);
    }
    QString address(const QString& path) const { return server_.base().toString() + path; }

    // Returns before anything has been answered; the result and the progress texts come in while
    // the test pumps events. The submit answer is scripted afresh here, so a test has only the
    // polls and the file left to script.
    void start(const QString& key = "sk-video-key") {
        server_.script("POST", kSubmit,
                       ScriptedAnswer::json(200, R"({"name":"models/veo-3/operations/op1"})"));
        client_->veoGenerateVideo(
            "veo-3", key, "waves", std::nullopt, "16:9", 8, "720p",
            [this](const QString& text) { progress_.push_back(text); }, video_.done());
    }
    bool pumpUntil(const std::function<bool()>& done) {
        return test::processEventsUntil(
            [&] {
                // Network answers arrive through Qt events but the client's own work waits in the
                // manual queue, so both must be served on each pass or the job stalls.
                queue_.runDue();
                return done();
            },
            30);
    }
    // Lets each poll happen when it falls due, until the job ends.
    void runToTheEnd() {
        // While a request is under way nothing is pending and real events are pumped; once the
        // next poll is waiting, the clock jumps the six seconds it needs. If neither a result nor
        // a pending poll turns up in time, pumpUntil gives false, the loop ends and the assertion
        // below reports it.
        while (pumpUntil([&] { return video_.arrived() || queue_.pendingCount() > 0; }) &&
               !video_.arrived())
            queue_.advance(6);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(video_.arrived());
    }
};

TEST_F(VeoVideoClientTest, PollsEverySixSecondsAndDownloadsWhenDone) {
    // The polls fall at 6, 12 and 18 seconds. The first two answers are pending and the third
    // carries the address.
    server_.script("GET", kPoll, {pending(), pending(), finishedAt(address(kFile))});
    server_.script("GET", kFile, ScriptedAnswer{200, {}, {"MP4DATA"}, 0});
    start();
    // The first progress text shows that the submit was answered, so the six seconds are counted
    // from here.
    ASSERT_TRUE(pumpUntil([&] { return progress_.size() == 1; }));
    queue_.advance(5.9);
    // Real time passes here so that a poll sent too early, at 5.9 seconds, could reach the server
    // and be counted.
    test::processEventsFor(0.2);
    EXPECT_TRUE(server_.requestsTo(kPoll).empty());
    queue_.advance(0.1);
    ASSERT_TRUE(pumpUntil([&] { return server_.requestsTo(kPoll).size() == 1; }));
    runToTheEnd();

    ASSERT_TRUE(video_.result()) << video_.errorText().toStdString();
    EXPECT_EQ(*video_.result(), "MP4DATA");
    EXPECT_EQ(server_.requestsTo(kPoll).size(), 3u);
    // The seconds grow with the pending answers: 6 after the first, 12 after the second. The third
    // poll ends the job, so there is no text for 18 seconds.
    EXPECT_EQ(progress_, (std::vector<QString>{"Submitted — Veo is rendering…", "Rendering… (6s)",
                                               "Rendering… (12s)", "Downloading video…"}));
    // The file lies on the same host as the service here, so the download carries the key as well.
    EXPECT_EQ(server_.requestsTo(kFile).front().headers.value("x-goog-api-key").trimmed(),
              "sk-video-key");
    EXPECT_EQ(video_.calls(), 1);
}

TEST_F(VeoVideoClientTest, AJobThatNeverFinishesMakesEightyPolls) {
    // A single scripted answer serves all the polls of this test.
    server_.script("GET", kPoll, pending());
    start();
    runToTheEnd();
    EXPECT_EQ(video_.errorText(), description(AIError(VeoError::timedOut)));
    EXPECT_EQ(server_.requestsTo(kPoll).size(), 80u);
    // One text for the submit and one for each of the 80 polls make 81, and 80 polls of 6 seconds
    // give the 480 in the last one. The texts are awaited on their own, since the result alone
    // does not show that they have all been delivered.
    ASSERT_TRUE(pumpUntil([&] { return progress_.size() == 81; }));
    EXPECT_EQ(progress_.back(), "Rendering… (480s)");
}

TEST_F(VeoVideoClientTest, HowTheFinalPollAndTheDownloadEndTheJob) {
    struct Case {
        const char* name;
        std::vector<ScriptedAnswer> polls;
        std::optional<ScriptedAnswer> download;
        QString result;  // the bytes, or the error's description
        std::size_t pollCount;
    };
    const QByteArray file = address(kFile).toUtf8();
    // A poll's own error ends the job only if it has a message. It is shown with status 0, not
    // with the code 8 from the answer. Without a message the answer counts as pending, so that
    // case needs a second poll. Refused requests show their HTTP status instead: 404 for the poll,
    // 403 for the download.
    const std::vector<Case> cases{
        {"an error with a message, done or not",
         {ScriptedAnswer::json(200, R"({"done":true,"error":{"code":8,"message":"Quota"}})")},
         std::nullopt,
         "AI provider error (0): Quota",
         1},
        {"an error without a message is ignored",
         {ScriptedAnswer::json(200, R"({"error":{"code":8}})"), finishedAt(address(kFile))},
         ScriptedAnswer{200, {}, {"A"}, 0},
         "A",
         2},
        {"the address only under predictions",
         {ScriptedAnswer::json(
             200, R"({"done":true,"response":{"predictions":[{"videoUri":")" + file + "\"}]}}")},
         ScriptedAnswer{200, {}, {"B"}, 0},
         "B",
         1},
        {"done without an address",
         {ScriptedAnswer::json(200, R"({"done":true,"response":{}})")},
         std::nullopt,
         description(AIError(VeoError::noVideo)),
         1},
        {"a refused download",
         {finishedAt(address(kFile))},
         ScriptedAnswer::json(403, "no"),
         "AI provider error (403): Video download failed.",
         1},
        {"an empty download",
         {finishedAt(address(kFile))},
         ScriptedAnswer::json(200, ""),
         description(AIError(VeoError::noVideo)),
         1},
        {"a poll refused",
         {ScriptedAnswer::json(404, R"({"error":{"message":"Gone"}})")},
         std::nullopt,
         "AI provider error (404): Gone",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.script("GET", kPoll, c.polls);
        if (c.download) server_.script("GET", kFile, *c.download);
        // Without a fresh holder, arrived() would still be true from the case before and
        // runToTheEnd would return at once with the old result.
        video_ = {};
        // The server keeps its requests from case to case, so the polls are counted as a
        // difference.
        const std::size_t before = server_.requestsTo(kPoll).size();
        start();
        runToTheEnd();
        EXPECT_EQ(video_.result() ? QString::fromUtf8(*video_.result()) : video_.errorText(),
                  c.result);
        EXPECT_EQ(server_.requestsTo(kPoll).size() - before, c.pollCount);
    }
}

TEST_F(VeoVideoClientTest, AnEmptyKeySendsNothing) {
    // The refusal is delivered later, through the queue, so it has to be pumped for although no
    // request is sent.
    start("");
    ASSERT_TRUE(pumpUntil([&] { return video_.arrived(); }));
    EXPECT_EQ(video_.errorText(), description(AIError(AIOverlayError::missingKey())));
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(VeoVideoClientTest, TheKeyGoesOnlyToTheServiceItself) {
    auto certificates = test::makeTestCertificates(false);
    ASSERT_TRUE(certificates);
    test::FakeAIProvider elsewhere(certificates->certificate, certificates->key);
    // The other host speaks https with a certificate made for the test. The client is rebuilt with
    // the authority that signed it, as the connection would otherwise be refused.
    client_ =
        makeClient(QSslCertificate::fromPath(QString::fromStdString(certificates->ca.string())));
    elsewhere.script("GET", "/v.mp4", ScriptedAnswer{200, {}, {"ELSEWHERE"}, 0});
    const QString other = elsewhere.base().toString() + "/v.mp4";
    auto redirectTo = [](const QString& to) {
        return ScriptedAnswer{302, {{"Location", to.toUtf8()}}, {}, 0};
    };
    server_.script("GET", "/r1", redirectTo(other));
    server_.script("GET", "/loop", redirectTo("/loop"));
    struct Case {
        const char* name;
        QString address;
        QString result;
        std::size_t keyless;  // requests that reached the other host, all without the key
    };
    // The clip may come from another https host, directly or by redirect, but without the key.
    // Plain http to another host and text that is no address end as a missing video, and no
    // request goes out to the other host.
    const std::vector<Case> cases{
        {"another https host", other, "ELSEWHERE", 1},
        {"plain http elsewhere", QString("http://127.0.0.2:%1/v.mp4").arg(elsewhere.port()),
         description(AIError(VeoError::noVideo)), 0},
        {"not an address", "::not a url", description(AIError(VeoError::noVideo)), 0},
        {"redirected to another host", address("/r1"), "ELSEWHERE", 1},
        {"redirected for ever", address("/loop"), "AI provider error (302): Video download failed.",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = elsewhere.requests().size();
        server_.script("GET", kPoll, finishedAt(c.address));
        video_ = {};
        start();
        runToTheEnd();
        EXPECT_EQ(video_.result() ? QString::fromUtf8(*video_.result()) : video_.errorText(),
                  c.result);
        // The requests from `before` onwards belong to this case, and the loop below looks at just
        // those.
        ASSERT_EQ(elsewhere.requests().size() - before, c.keyless);
        for (std::size_t i = before; i < elsewhere.requests().size(); ++i)
            EXPECT_FALSE(elsewhere.requests()[i].headers.contains("x-goog-api-key"));
    }
    // One first request and five followed redirects make six; the 302 that comes next is reported
    // as the error.
    EXPECT_EQ(server_.requestsTo("/loop").size(), 6u);
}

TEST(VeoVideoClientRealClockTest, RunsOnTheQtMainQueue) {
    test::ensureCoreApplication();
    test::FakeAIProvider server;
    QtMainQueue queue;
    AITimeouts timeouts;
    // With a real clock the two polls would take twelve seconds at the usual interval; this brings
    // them down to about a tenth of a second.
    timeouts.videoPollInterval = 0.05;
    AIServiceClient client(queue, test::endpointsAt(server), timeouts);
    server.script("POST", kSubmit,
                  ScriptedAnswer::json(200, R"({"name":"models/veo-3/operations/op1"})"));
    server.script("GET", kPoll, {pending(), finishedAt(server.base().toString() + kFile)});
    server.script("GET", kFile, ScriptedAnswer{200, {}, {"REAL"}, 0});
    std::vector<QString> progress;
    test::Awaited<QByteArray> video;
    client.veoGenerateVideo(
        "veo-3", "key", "waves", std::nullopt, "16:9", 4, "720p",
        [&](const QString& text) { progress.push_back(text); }, video.done());
    ASSERT_TRUE(video.wait());
    ASSERT_TRUE(video.result()) << video.errorText().toStdString();
    EXPECT_EQ(*video.result(), "REAL");
    // The three texts are the submit, one pending poll and the download.
    EXPECT_TRUE(test::processEventsUntil([&] { return progress.size() == 3; }, 10));
    EXPECT_EQ(progress.back(), "Downloading video…");
}

}  // namespace
}  // namespace qm
