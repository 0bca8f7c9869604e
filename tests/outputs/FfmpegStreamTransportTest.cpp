/*
 * Publishes synthetic audio and video to RTMP servers on the loopback interface and checks what
 * arrives, what errors say and how fast failures show. The tests work at three levels: the
 * transport alone, a StreamSession that reconnects over it, and the StreamingEngine with two
 * sessions. Successful streams are read back with ffprobe while the program is still feeding them.
 * Session reports are collected under a mutex, and the tests poll them while turning the Qt event
 * loop, since the sessions' timers need that loop to run.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cmath>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "ChildProcess.h"
#include "RtmpTestServer.h"
#include "SyntheticMedia.h"
#include "TestCertificates.h"
#include "base/MainQueue.h"
#include "base/SerialQueue.h"
#include "outputs/FfmpegStreamTransport.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamSession.h"
#include "outputs/StreamingEngine.h"
#include "platform/keychain/InMemoryKeychain.h"

namespace qm {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFps = 30;
// Doubles as the stream name in the read URL, and the certificate test searches the error text for
// it to prove that the key does not leak into messages.
constexpr const char* kKey = "test-key-5f2a";

// A real-time program at the test's picture size.
class SyntheticProgram : public test::SyntheticProgram {
  public:
    SyntheticProgram(std::function<void(const Frame&)> video,
                     std::function<void(const AudioChunk&)> audio)
        : test::SyntheticProgram(kWidth, kHeight, kFps, std::move(video), std::move(audio)) {}
};

// Returns a transport that is set up but not connected. The settings match the synthetic program's
// size and rate, which expectProgramStream later compares with what ffprobe reads.
std::unique_ptr<FfmpegStreamTransport> configuredTransport(FfmpegStreamTransport::Options o = {}) {
    auto transport = std::make_unique<FfmpegStreamTransport>(std::move(o));
    StreamVideoSettings video;
    video.width = kWidth;
    video.height = kHeight;
    video.bitrate = 1'000'000;
    video.fps = kFps;
    EXPECT_TRUE(transport->setVideoSettings(video));
    EXPECT_TRUE(transport->setAudioSettings({128'000}));
    return transport;
}

// Returns an empty object when ffprobe's output is not JSON, so callers see missing streams
// instead of an exception.
nlohmann::json probe(const std::string& url) {
    // Both ffprobe limits are in microseconds: 15 s for a stalled read and 30 s of media to
    // analyse.
    const auto output = test::runCommandOutput(
        // A busy machine may send seconds of audio before the first video packet: the probe
        // reads that far before it decides which streams there are.
        "ffprobe -v error -rw_timeout 15000000 -analyzeduration 30000000 -show_streams -of json '" +
            url + "'",
        60);
    // With exceptions switched off, a parse failure comes back as a discarded value, which the
    // next line turns into the empty object.
    auto json = nlohmann::json::parse(output, nullptr, false);
    return json.is_discarded() ? nlohmann::json::object() : json;
}

// The result points into the probed document, so that document must outlive it; keep the probe's
// result in a named variable first. Null means no stream of that type.
const nlohmann::json* streamOfType(const nlohmann::json& probed, const std::string& type) {
    if (!probed.contains("streams")) return nullptr;
    for (const auto& stream : probed["streams"]) {
        if (stream.value("codec_type", "") == type) return &stream;
    }
    return nullptr;
}

// The ASSERT leaves only this helper, so a calling test goes on after a failure here.
void expectProgramStream(const std::string& readURL) {
    const auto probed = probe(readURL);
    const auto* video = streamOfType(probed, "video");
    const auto* audio = streamOfType(probed, "audio");
    ASSERT_TRUE(video && audio) << probed.dump();
    EXPECT_EQ((*video)["codec_name"], "h264");
    EXPECT_EQ((*video)["width"], kWidth);
    EXPECT_EQ((*video)["height"], kHeight);
    // ffprobe gives the frame rate as a fraction in text and the sample rate as text too, but
    // width, height and channels as numbers, hence the mixed comparisons.
    EXPECT_EQ((*video)["avg_frame_rate"], "30/1");
    EXPECT_EQ((*audio)["codec_name"], "aac");
    EXPECT_EQ((*audio)["sample_rate"], "48000");
    EXPECT_EQ((*audio)["channels"], 2);
}

// The program lives for the length of this call, so media keeps flowing while ffprobe reads, and
// it is gone before the caller closes the transport that its callbacks use.
void publishAndProbe(StreamTransport& transport, const std::string& readURL) {
    SyntheticProgram program([&](const Frame& f) { transport.appendVideo(f); },
                             [&](const AudioChunk& c) { transport.appendAudio(c); });
    expectProgramStream(readURL);
    EXPECT_TRUE(transport.isConnected());
    // At the configured 1,000,000 + 128,000 bits a second, about 141,000 bytes, this is less than
    // a tenth of a second of stream: a sign of life, not a rate check.
    EXPECT_GT(transport.byteCount(), 10'000);
}

TEST(FfmpegStreamTransport, PublishesH264AndAacOverRtmp) {
    test::RtmpTestServer server;
    ASSERT_TRUE(server.start()) << server.log();
    auto transport = configuredTransport();
    auto published = transport->connectAndPublish(server.rtmpURL(), kKey);
    ASSERT_TRUE(published) << published.error().description;
    publishAndProbe(*transport, server.rtmpURL() + "/" + kKey);
    transport->close();
    EXPECT_FALSE(transport->isConnected());
}

// The CA file lets the transport verify the server's certificate. Publishing goes over RTMPS, but
// the stream is read back over plain RTMP, so ffprobe needs no certificate set-up.
TEST(FfmpegStreamTransport, PublishesOverRtmpsWithAVerifiedCertificate) {
    auto certificates = test::makeTestCertificates(false);
    ASSERT_TRUE(certificates);
    test::RtmpTestServer server({certificates->certificate, certificates->key});
    ASSERT_TRUE(server.start()) << server.log();
    FfmpegStreamTransport::Options options;
    options.caFile = certificates->ca.string();
    auto transport = configuredTransport(options);
    auto published = transport->connectAndPublish(server.rtmpsURL(), kKey);
    ASSERT_TRUE(published) << published.error().description;
    publishAndProbe(*transport, server.rtmpURL() + "/" + kKey);
}

// The transport gets no CA file here, so verification has to fail. The raw description must name
// the certificate yet hold neither the key nor a log prefix with a memory address, and the
// operator's text is checked separately.
TEST(FfmpegStreamTransport, RefusesAServerWhoseCertificateItCannotVerify) {
    auto certificates = test::makeTestCertificates(true);
    ASSERT_TRUE(certificates);
    test::RtmpTestServer server({certificates->certificate, certificates->key});
    ASSERT_TRUE(server.start()) << server.log();
    auto transport = configuredTransport();
    auto published = transport->connectAndPublish(server.rtmpsURL(), kKey);
    ASSERT_FALSE(published);
    const std::string& description = published.error().description;
    EXPECT_EQ(description.find(kKey), std::string::npos) << description;
    EXPECT_NE(description.find("certificate"), std::string::npos) << description;
    // FFmpeg's log lines start with a context name and its address, as in "[tls @ 0x...]"; that
    // prefix must be stripped from the description.
    EXPECT_EQ(description.find("@ 0x"), std::string::npos) << description;
    EXPECT_FALSE(transport->isConnected());
    // The operator reads what happened, not that the connection was refused.
    const std::string text = StreamSession::errorText(published.error());
    EXPECT_TRUE(text.starts_with("Failed: Cannot connect: the server's certificate was refused"))
        << text;
}

// The port was free a moment ago and nothing listens on it, so the system refuses the connection
// at once and no time-out is involved.
TEST(FfmpegStreamTransport, ARefusedConnectionIsDescribedAsRefused) {
    const int port = test::freeLoopbackPort();
    auto transport = configuredTransport();
    auto published =
        transport->connectAndPublish("rtmp://127.0.0.1:" + std::to_string(port) + "/live", kKey);
    ASSERT_FALSE(published);
    EXPECT_EQ(StreamSession::errorText(published.error()),
              "Connection refused — check the URL/port");
}

// A loopback listener that accepts connections and never answers.
class SilentServer {
  public:
    // The kernel completes TCP handshakes for a listening socket by itself, so clients connect
    // although accept is never called; what they then send gets no reply. port_ is declared before
    // fd_ and both are set before the body binds them.
    SilentServer() : port_(test::freeLoopbackPort()), fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // listen runs only if bind succeeded. A constructor cannot return the failure, so tests
        // must assert listening() before they use the URL.
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_, 4) == 0;
    }
    ~SilentServer() { ::close(fd_); }
    bool listening() const { return listening_; }
    std::string url() const { return "rtmp://127.0.0.1:" + std::to_string(port_) + "/live"; }

  private:
    int port_;
    int fd_;
    bool listening_ = false;
};

// Checks the defaults, then gives each time-out in turn the short value.
TEST(FfmpegStreamTransport, AServerThatNeverAnswersTimesOutAtTheEarlierOfBothTimeOuts) {
    FfmpegStreamTransport::Options defaults;
    EXPECT_EQ(defaults.connectTimeoutSeconds, 15);
    EXPECT_EQ(defaults.requestTimeoutSeconds, 3);
    struct Case {
        double connect, request;
    };
    // The first case has 1 s to connect and 60 s for the request, the second the reverse.
    // Finishing within 20 s is possible only if the 1 s limit applies in both, as waiting for the
    // other would take 60 s.
    for (const auto c : {Case{1, 60}, Case{60, 1}}) {
        SCOPED_TRACE(c.connect);
        SilentServer server;
        ASSERT_TRUE(server.listening());
        FfmpegStreamTransport::Options options;
        options.connectTimeoutSeconds = c.connect;
        options.requestTimeoutSeconds = c.request;
        auto transport = configuredTransport(options);
        const auto started = std::chrono::steady_clock::now();
        auto published = transport->connectAndPublish(server.url(), kKey);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        ASSERT_FALSE(published);
        EXPECT_EQ(StreamSession::errorText(published.error()),
                  "Server didn't respond — check the URL")
            << published.error().description;
    }
}

// Calls interrupt from the test's thread while connectAndPublish blocks on another.
TEST(FfmpegStreamTransport, InterruptEndsABlockedConnectAtOnce) {
    SilentServer server;
    ASSERT_TRUE(server.listening());
    auto transport = configuredTransport();
    // The task borrows the transport and the server. The future is declared after both, so if an
    // assertion leaves the test early, its destructor waits for the task before they are
    // destroyed.
    auto pending = std::async(std::launch::async,
                              [&] { return transport->connectAndPublish(server.url(), kKey); });
    // Gives the other thread time to get into the connect, so that the interrupt meets a blocked
    // call.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto interruptedAt = std::chrono::steady_clock::now();
    transport->interrupt();
    // Well inside the 15 s connect time-out.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - interruptedAt, std::chrono::seconds(5));
    EXPECT_FALSE(pending.get());
}

// The event loop that runs the main queue's timers; one per process.
void ensureApplication() {
    // QCoreApplication keeps a reference to argc, so argc has to live as long as the application;
    // both are static for that reason.
    static int argc = 0;
    static QCoreApplication app(argc, nullptr);
}

// Tests the condition before the first round, so it returns at once when that already holds. It
// does not say whether it ran out of time; callers check the condition again or time the wait.
void processEventsUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // Handles pending events for up to 20 ms a round without waiting for new ones, so
        // conditions changed by other threads are noticed too.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Waits on the Qt event loop (the session's timers) for a report.
bool waitForReport(std::mutex& lock, const std::vector<StreamState>& reports,
                   const std::function<bool(const StreamState&)>& match, double seconds) {
    bool found = false;
    processEventsUntil(
        [&] {
            std::lock_guard guard(lock);
            found = std::any_of(reports.begin(), reports.end(), match);
            return found;
        },
        seconds);
    return found;
}

// Follows one session through live, reconnecting and live again, and probes the stream at the end
// to show that media, not only the state, has recovered.
TEST(StreamSessionOverRtmp, ALostServerLeadsToReconnectingThenLiveAgain) {
    ensureApplication();
    QtMainQueue mainQueue;
    SerialQueue runQueue("Quillmarrow.Stream");
    test::RtmpTestServer server;
    ASSERT_TRUE(server.start()) << server.log();

    StreamDestination destination;
    destination.name = "Local";
    destination.serverURL = server.rtmpURL();
    destination.quality = {StreamResolution::source, kFps, 1000, 128};
    // The mutex and the list are declared before the session, whose report callback holds
    // references to them, so they outlive it.
    std::mutex lock;
    std::vector<StreamState> reports;
    auto session = std::make_shared<StreamSession>(
        destination, kKey, kWidth, kHeight,
        [&](const Uuid&, const StreamState& s) {
            std::lock_guard guard(lock);
            reports.push_back(s);
        },
        std::make_unique<FfmpegStreamTransport>(), mainQueue,
        [&](std::function<void()> work) { runQueue.async(std::move(work)); });
    session->start();
    auto isLive = [](const StreamState& s) { return s.kind == StreamState::Kind::live; };
    // The program starts only once the session is live, so the loss below hits a stream that was
    // really established.
    ASSERT_TRUE(waitForReport(lock, reports, isLive, 15));

    SyntheticProgram program(
        [&](const Frame& f) { session->pushVideo(f.pixelBuffer, f.presentationTime); },
        [&](const AudioChunk& c) { session->pushAudio(c); });
    // Let media flow for a moment, then lose the server.
    waitForReport(
        lock, reports, [](const StreamState&) { return false; }, 1.5);
    server.stop();
    ASSERT_TRUE(waitForReport(
        lock, reports, [](const StreamState& s) { return s == StreamState::reconnecting(1); }, 15));
    {
        std::lock_guard guard(lock);
        // Without this the first live report would still be in the list and the wait after the
        // restart would succeed at once.
        reports.clear();
    }
    // The session keeps the URL it was given, so the server has to come back at the same address
    // for the reconnect to find it.
    ASSERT_TRUE(server.start()) << server.log();
    ASSERT_TRUE(waitForReport(lock, reports, isLive, 40));
    expectProgramStream(server.rtmpURL() + "/" + kKey);
    session->stop();
}

// Bundles the queues, the lock and the report list that a session needs. The session's callbacks
// hold a pointer to this object, so declare it before the session and keep it until the session is
// gone.
struct SessionRun {
    QtMainQueue mainQueue;
    SerialQueue runQueue{"Quillmarrow.Stream"};
    std::mutex lock;
    std::vector<StreamState> reports;

    std::shared_ptr<StreamSession> make(const std::string& url) {
        StreamDestination destination;
        destination.name = "Local";
        destination.serverURL = url;
        destination.quality = {StreamResolution::source, kFps, 1000, 128};
        // The transport has default options, so against a silent server the 3 s request time-out
        // ends a connect before the 15 s one.
        return std::make_shared<StreamSession>(
            destination, kKey, kWidth, kHeight,
            [this](const Uuid&, const StreamState& s) {
                std::lock_guard guard(lock);
                reports.push_back(s);
            },
            std::make_unique<FfmpegStreamTransport>(), mainQueue,
            [this](std::function<void()> work) { runQueue.async(std::move(work)); });
    }
    bool waitFor(const std::function<bool(const StreamState&)>& match, double seconds) {
        return waitForReport(lock, reports, match, seconds);
    }
    // Copies under the lock, so a test can examine the reports while the session may still be
    // adding to them.
    std::vector<StreamState> snapshot() {
        std::lock_guard guard(lock);
        return reports;
    }
};

TEST(StreamSessionOverRtmp, ARefusedStreamNameEndsAtOnceWithTheKeyMessage) {
    ensureApplication();
    test::RtmpTestServer server;
    ASSERT_TRUE(server.start()) << server.log();
    // This transport stays connected to the end of the test and so keeps the stream name taken.
    auto first = configuredTransport();
    ASSERT_TRUE(first->connectAndPublish(server.rtmpURL(), kKey));

    // The server refuses a second publisher on a name that is already publishing.
    SessionRun run;
    auto session = run.make(server.rtmpURL());
    session->start();
    // Accepts whatever report comes first, then waits another half second. Exactly one report, the
    // error, shows that the session neither announced a connection nor began reconnecting in that
    // time.
    ASSERT_TRUE(run.waitFor([](const StreamState&) { return true; }, 20));
    run.waitFor([](const StreamState&) { return false; }, 0.5);
    const auto reports = run.snapshot();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], StreamState::error("Stream key rejected — check the key"));
    session->stop();
}

TEST(StreamSessionOverRtmp, AFrozenServerLeadsToReconnectingAndStopReturnsAtOnce) {
    ensureApplication();
    test::RtmpTestServer server;
    ASSERT_TRUE(server.start()) << server.log();
    // Frozen before the session starts, so the very first attempt runs into the request time-out
    // of 3 s and the session reports reconnecting(1) well within the 10 s allowed.
    server.freeze();
    SessionRun run;
    auto session = run.make(server.rtmpURL());
    session->start();
    ASSERT_TRUE(
        run.waitFor([](const StreamState& s) { return s == StreamState::reconnecting(1); }, 10));
    // The count before stopping; the comparison at the end shows that stop silenced the session.
    const auto reported = run.snapshot().size();

    // Stopping during the next attempt's connect returns at once and reports nothing more.
    run.waitFor([](const StreamState&) { return false; }, 2.5);
    const auto stopping = std::chrono::steady_clock::now();
    session->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(2));
    // Longer than the 3 s request time-out, so an attempt still running after stop would have had
    // time to fail and add a report.
    run.waitFor([](const StreamState&) { return false; }, 5);
    EXPECT_EQ(run.snapshot().size(), reported);
    server.thaw();
}

// Watches two signs of a stalled server in their order: the frame rate falls to 0 first, then the
// connection ends. Both times count from the freeze.
TEST(FfmpegStreamTransport, AServerFrozenWhileLiveStopsTheFigureAndTheConnectionAtOnce) {
    test::RtmpTestServer server;
    ASSERT_TRUE(server.start()) << server.log();
    auto transport = configuredTransport();
    ASSERT_TRUE(transport->connectAndPublish(server.rtmpURL(), kKey));
    SyntheticProgram program([&](const Frame& f) { transport->appendVideo(f); },
                             [&](const AudioChunk& c) { transport->appendAudio(c); });
    // How many frames a second go out depends on how busy the machine is; that some do is enough.
    processEventsUntil([&] { return transport->currentFPS() > 0; }, 20);
    EXPECT_GT(transport->currentFPS(), 0);
    server.freeze();
    // The send buffer takes about a second of the stream that the server no longer reads (and its
    // receive buffer a little more); then the writes stall, the figure reads 0 at once, and the
    // 3 s write time-out ends the connection, long before a stalled TCP write would give up.
    const auto frozen = std::chrono::steady_clock::now();
    // This wait may last 30 s although 8 s is the limit checked below, so a slow reaction still
    // gets measured.
    processEventsUntil([&] { return transport->currentFPS() == 0; }, 30);
    EXPECT_EQ(transport->currentFPS(), 0);
    const auto stalled = std::chrono::steady_clock::now() - frozen;
    processEventsUntil([&] { return !transport->isConnected(); }, 30);
    EXPECT_FALSE(transport->isConnected());
    const auto lost = std::chrono::steady_clock::now() - frozen;
    EXPECT_LT(stalled, std::chrono::seconds(8));
    EXPECT_LT(lost, std::chrono::seconds(12));
    server.thaw();
}

TEST(StreamSessionOverRtmp, AServerFrozenWhileLiveIsReportedWithinTheTimeOuts) {
    ensureApplication();
    test::RtmpTestServer server;
    ASSERT_TRUE(server.start()) << server.log();
    SessionRun run;
    auto session = run.make(server.rtmpURL());
    session->start();
    ASSERT_TRUE(
        run.waitFor([](const StreamState& s) { return s.kind == StreamState::Kind::live; }, 15));
    SyntheticProgram program(
        [&](const Frame& f) { session->pushVideo(f.pixelBuffer, f.presentationTime); },
        [&](const AudioChunk& c) { session->pushAudio(c); });
    // Waits for frames to go out first, so that the freeze hits a running stream rather than one
    // still starting up.
    processEventsUntil([&] { return session->currentFPS() > 0; }, 20);
    server.freeze();
    const auto frozen = std::chrono::steady_clock::now();
    // A moment of buffered stream, the 3 s write time-out and the 3 s live check.
    ASSERT_TRUE(
        run.waitFor([](const StreamState& s) { return s == StreamState::reconnecting(1); }, 30));
    // The buffer takes a second or two and the two 3 s limits follow, which makes roughly 8 s; the
    // rest is slack for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - frozen, std::chrono::seconds(15));
    session->stop();
    server.thaw();
}

// Runs two sessions side by side on one server and checks that each canvas reaches its own stream
// at its own size.
TEST(StreamingEngineOverRtmp, StreamsTheMainAndVerticalCanvasesToTwoDestinationsAtOnce) {
    ensureApplication();
    QtMainQueue mainQueue;
    InMemoryKeychain keychain;
    test::RtmpTestServer server;
    ASSERT_TRUE(server.start()) << server.log();
    // The engine takes a factory rather than a transport, so each call yields a separate transport
    // and the two destinations do not share a connection.
    StreamingEngine engine(keychain, mainQueue,
                           [] { return std::make_unique<FfmpegStreamTransport>(); });
    engine.setCanvasSizeProvider([] { return std::pair{kWidth, kHeight}; });

    auto destinationFor = [&](StreamPlatform platform, StreamCanvas canvas,
                              StreamResolution resolution, const std::string& key) {
        StreamDestination d;
        d.name = key;
        d.platform = platform;
        d.serverURL = server.rtmpURL();
        d.quality = {resolution, kFps, 1000, 128};
        d.canvas = canvas;
        // The engine is handed the keychain and not the key, so the key has to be stored under the
        // destination's id before start.
        StreamDestinationStore::saveStreamKey(keychain, key, d.id);
        return d;
    };
    const auto main = destinationFor(StreamPlatform::custom, StreamCanvas::main,
                                     StreamResolution::source, "main-key");
    const auto vertical = destinationFor(StreamPlatform::tiktok, StreamCanvas::vertical,
                                         StreamResolution::p720, "vertical-key");
    engine.start(main);
    engine.start(vertical);
    processEventsUntil([&] { return engine.liveCount() == 2; }, 20);
    ASSERT_EQ(engine.liveCount(), 2);

    // The vertical canvas frames are smaller than the output: the TikTok session letterboxes.
    const auto verticalFrame = PixelBuffer::create(kHeight, kWidth);
    verticalFrame->fill(200, 200, 200, 255);
    SyntheticProgram program(
        [&](const Frame& f) {
            engine.feedVideoMain(f.pixelBuffer, f.presentationTime);
            engine.feedVideoVertical(verticalFrame, f.presentationTime);
        },
        [&](const AudioChunk& c) { engine.feedAudio(*c.buffer, c.when); });
    // Reads the vertical stream on another thread while the main one is probed here, so both are
    // read while both are being fed.
    auto verticalProbe =
        std::async(std::launch::async, [&] { return probe(server.rtmpURL() + "/vertical-key"); });
    expectProgramStream(server.rtmpURL() + "/main-key");
    const auto probed = verticalProbe.get();
    const auto* video = streamOfType(probed, "video");
    ASSERT_TRUE(video) << probed.dump();
    EXPECT_EQ((*video)["width"], 720);
    EXPECT_EQ((*video)["height"], 1280);
    EXPECT_TRUE(streamOfType(probed, "audio"));

    // Health figures are waited for separately, as being live does not by itself mean that both
    // destinations have an entry yet.
    processEventsUntil([&] { return engine.health().health().size() == 2; }, 20);
    ASSERT_EQ(engine.health().health().size(), 2u);
    EXPECT_GT(engine.health().health().at(main.id).kbps, 0);
    engine.stop(main.id);
    engine.stop(vertical.id);
}

}  // namespace
}  // namespace qm
