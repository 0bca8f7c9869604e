/*
 * Drives a StreamSession through connecting, live, dropped, retrying and stopped against a
 * scripted transport and a clock moved by hand. The fixture gives the session one manual queue
 * that serves both as its main queue and as the runner for its work, so connects, retries and live
 * checks wait until a test calls runDue or advance. What the session asked of the transport is
 * read from the shared script, and what it told its owner from the reports list. Frame and audio
 * appends are different: they arrive without the queue being run, so those tests wait with
 * eventually.
 */
#include <gtest/gtest.h>

#include "FakeStreamTransport.h"
#include "base/MainQueue.h"
#include "outputs/StreamSession.h"

namespace qm {
namespace {

using Kind = StreamState::Kind;

// Quality is listed as resolution, frames per second, video kbps and audio kbps, so the default
// asks for 30 fps at 4500 plus 160 kbps. Tests that need something else edit the returned copy
// before passing it to make.
StreamDestination destination(StreamPlatform platform = StreamPlatform::custom) {
    StreamDestination d;
    d.name = "Test";
    d.platform = platform;
    d.serverURL = "rtmp://ingest.example.invalid/app";
    d.quality = {StreamResolution::source, 30, 4500, 160};
    return d;
}

class StreamSessionTest : public ::testing::Test {
  protected:
    // The transport gets the script the member points to at this moment. A test that wants a fresh
    // script must assign it before calling make, and earlier sessions keep the old one. Reports of
    // successive sessions land in the same list, so loops clear it themselves where they count
    // them.
    std::shared_ptr<StreamSession> make(StreamDestination d, std::string key = "live_key_42",
                                        int width = 1920, int height = 1080) {
        return std::make_shared<StreamSession>(
            std::move(d), std::move(key), width, height,
            [this](const Uuid&, const StreamState& s) { reports.push_back(s); },
            std::make_unique<test::FakeStreamTransport>(script), queue,
            [this](std::function<void()> work) { queue.post(std::move(work)); });
    }

    // Runs the queued connect and the report that follows it, so callers begin with one live
    // report already in the list.
    std::shared_ptr<StreamSession> startLive(StreamDestination d = destination()) {
        auto session = make(std::move(d));
        session->start();
        queue.runDue();
        // This is EXPECT because gtest's ASSERT macros leave the function with a plain return,
        // which does not compile where a value must be returned.
        EXPECT_TRUE(session->isPublishing());
        return session;
    }

    // Advances to just before `seconds` and checks nothing was tried, then to `seconds`.
    void expectNextAttemptAfter(double seconds) {
        // The two steps add up to the full wait: for 2 s the queue moves 1.99 s, where the count
        // must be unchanged, then 0.01 s, where exactly one more connect must have run. The wait
        // counts from the current queue time, so a call has to follow directly on the failure it
        // measures.
        const auto before = script->connectCount();
        queue.advance(seconds - 0.01);
        EXPECT_EQ(script->connectCount(), before) << "retried before " << seconds << " s";
        queue.advance(0.01);
        EXPECT_EQ(script->connectCount(), before + 1) << "no retry after " << seconds << " s";
    }

    static PixelBufferRef picture(int width = 64, int height = 36) {
        return PixelBuffer::create(width, height);
    }

    ManualHostClock clock;
    // Built from the clock, which therefore has to be declared before it.
    ManualMainQueue queue{clock};
    std::shared_ptr<test::FakeTransportScript> script =
        std::make_shared<test::FakeTransportScript>();
    std::vector<StreamState> reports;
};

TEST_F(StreamSessionTest, AServerThatNeverAnswersBacksOffThenGivesUp) {
    // Nine failures cover the first attempt and the eight retries, so no connect in this test
    // succeeds.
    script->failNext({StreamFailure::Kind::requestTimedOut, "Cannot connect: Connection timed out"},
                     9);
    auto session = make(destination());
    session->start();
    queue.runDue();
    // The wait doubles from 2 s and is held at 30 s from the fifth retry on, where doubling would
    // give 32. The whole sequence takes 150 s.
    for (double wait : {2, 4, 8, 16, 30, 30, 30, 30}) expectNextAttemptAfter(wait);

    ASSERT_EQ(reports.size(), 9u);
    // The first failure puts reconnecting(1) at index 0 and the eighth puts reconnecting(8) at
    // index 7. The ninth has no retry left and becomes the error at index 8.
    for (int attempt = 1; attempt <= 8; ++attempt) {
        EXPECT_EQ(reports[attempt - 1], StreamState::reconnecting(attempt));
    }
    const std::string gaveUp = "Server didn't respond — check the URL — gave up after 8 retries";
    EXPECT_EQ(reports.back(), StreamState::error(gaveUp));
    EXPECT_FALSE(session->isPublishing());
    // 120 s is four times the longest wait, so a retry that was still scheduled would appear as a
    // tenth connect. The empty queue also rules out a timer left behind.
    queue.advance(120);
    EXPECT_EQ(script->connectCount(), 9u);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(StreamSessionTest, RejectedKeyAndUnsupportedCommandEndAtTheFirstFailure) {
    using Failure = StreamFailure::Kind;
    struct Case {
        StreamFailure failure;
        std::string message;  // empty: retried
    };
    const Case cases[] = {
        {{Failure::badName, "Server error: NetStream.Publish.BadName"},
         "Stream key rejected — check the key"},
        {{Failure::unsupportedCommand, "_error: unsupportedCommand"}, "Invalid server URL"},
        // Words in the text decide nothing.
        {{Failure::other, "BadName unsupportedCommand"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.description);
        reports.clear();
        script = std::make_shared<test::FakeTransportScript>();
        // One failure is enough: a final kind must stop here, while a retried kind connects again
        // after 2 s and succeeds.
        script->failNext(c.failure);
        auto session = make(destination());
        session->start();
        queue.advance(60);
        ASSERT_FALSE(reports.empty());
        if (c.message.empty()) {
            // The list also holds the later live report by now, so the check looks at the first
            // entry instead of the size.
            EXPECT_EQ(reports[0], StreamState::reconnecting(1));
            EXPECT_GT(script->connectCount(), 1u);
        } else {
            EXPECT_EQ(script->connectCount(), 1u);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0], StreamState::error(c.message));
        }
        // The retried case is live at this point, and its periodic check would otherwise stay in
        // the queue that the next case uses.
        session->stop();
    }
}

TEST_F(StreamSessionTest, OperatorTextsFollowTheKindOfFailure) {
    using Failure = StreamFailure::Kind;
    const std::string longText(300, 'z');
    struct Case {
        StreamFailure failure;
        std::string message;
    };
    // The text of an "other" failure is limited to 120 characters and cut back to a word boundary.
    // "Write: Broken pipe — " has 21 characters and the x run 90, so character 120 falls inside
    // "connection" and the cut moves back to 111. With 119 y the limit lands on the space, which
    // is dropped. A single word of 300 z has no boundary and is cut at exactly 120.
    const Case cases[] = {
        {{Failure::badName, "Server error: x"}, "Stream key rejected — check the key"},
        {{Failure::requestTimedOut, "Connection refused"}, "Server didn't respond — check the URL"},
        {{Failure::unsupportedCommand, "ECONNREFUSED"}, "Invalid server URL"},
        {{Failure::connectionRefused, "Connection refused"},
         "Connection refused — check the URL/port"},
        // The failure's own words never choose the text.
        {{Failure::other, "Cannot connect: the server's certificate was refused"},
         "Failed: Cannot connect: the server's certificate was refused"},
        {{Failure::other, "NetStream.Publish.BadName requestTimedOut ECONNREFUSED"},
         "Failed: NetStream.Publish.BadName requestTimedOut ECONNREFUSED"},
        {{Failure::other, "Broken pipe"}, "Failed: Broken pipe"},
        {{Failure::other, longText}, "Failed: " + std::string(120, 'z')},
        // A cut never falls inside a word.
        {{Failure::other, "Write: Broken pipe — " + std::string(90, 'x') + " connection reset"},
         "Failed: Write: Broken pipe — " + std::string(90, 'x')},
        {{Failure::other, std::string(119, 'y') + " tail"}, "Failed: " + std::string(119, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.description.substr(0, 40));
        // errorText needs no session, so this table checks the wording alone, without the retry
        // suffix that giving up adds.
        EXPECT_EQ(StreamSession::errorText(c.failure), c.message);
    }
    // Multi-byte characters are never cut in half.
    std::string accents;
    // Each é takes two bytes in UTF-8, so this is 130 characters in 260 bytes. Keeping 120 of
    // them, 240 bytes, shows that the limit counts characters and not bytes.
    for (int i = 0; i < 130; ++i) accents += "é";
    std::string expected = "Failed: ";
    for (int i = 0; i < 120; ++i) expected += "é";
    EXPECT_EQ(StreamSession::errorText({Failure::other, accents}), expected);
}

TEST_F(StreamSessionTest, UnmarkedFailuresAreRetriedAndGiveUpWithTheirText) {
    // There is no space in this text, so the word rule has nothing to cut back to and the first
    // 120 characters remain.
    const std::string description = "Cannot-connect:Input/output-error" + std::string(200, '.');
    script->failNext(description, 9);
    auto session = make(destination());
    session->start();
    // Longer than the 150 s that the eight waits take together, so the session has given up by the
    // end.
    queue.advance(600);
    ASSERT_EQ(reports.size(), 9u);
    EXPECT_EQ(reports.back().message,
              "Failed: " + description.substr(0, 120) + " — gave up after 8 retries");
}

TEST_F(StreamSessionTest, YouTubeUsesTheBackupIngestOnOddAttempts) {
    script->failNext("Connection reset", 3);
    auto d = destination(StreamPlatform::youtube);
    d.serverURL = "rtmp://a.rtmp.youtube.com/live2";
    auto session = make(d);
    session->start();
    // Attempts run at 0, 2, 6 and 14 s. The first three fail, so attempt 3, an odd one, goes live
    // on the backup.
    queue.advance(2 + 4 + 8);
    ASSERT_EQ(script->connectCount(), 4u);
    EXPECT_EQ(script->connects[0].first, d.serverURL);
    EXPECT_EQ(script->connects[1].first, "rtmps://b.rtmps.youtube.com:443/live2?backup=1");
    EXPECT_EQ(script->connects[2].first, d.serverURL);
    EXPECT_EQ(script->connects[3].first, "rtmps://b.rtmps.youtube.com:443/live2?backup=1");
    EXPECT_EQ(reports.back().kind, Kind::live);

    // A drop while live starts again at attempt 1: the backup.
    script->connected = false;
    // The drop is noticed by the live check, which comes at most 3 s later; the first retry then
    // waits 2 s.
    queue.advance(3);
    EXPECT_EQ(reports.back(), StreamState::reconnecting(1));
    queue.advance(2);
    ASSERT_EQ(script->connectCount(), 5u);
    EXPECT_EQ(script->connects[4].first, "rtmps://b.rtmps.youtube.com:443/live2?backup=1");
    EXPECT_EQ(reports.back().kind, Kind::live);
}

TEST_F(StreamSessionTest, BandwidthTestNameOnlyOnTwitch) {
    struct Case {
        StreamPlatform platform;
        std::optional<bool> flag;
        std::string name;
    };
    // The suffix needs both Twitch and a flag set to true. An unset flag counts as off, and on
    // other platforms a true flag is ignored.
    const Case cases[] = {
        {StreamPlatform::twitch, true, "k?bandwidthtest=true"},
        {StreamPlatform::twitch, false, "k"},
        {StreamPlatform::twitch, std::nullopt, "k"},
        {StreamPlatform::kick, true, "k"},
        {StreamPlatform::custom, true, "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.platform)));
        script = std::make_shared<test::FakeTransportScript>();
        auto d = destination(c.platform);
        d.bandwidthTest = c.flag;
        auto session = make(d, "k");
        session->start();
        queue.runDue();
        ASSERT_EQ(script->connectCount(), 1u);
        EXPECT_EQ(script->connects[0].first, d.serverURL);
        // The second half of a recorded connect is the stream name, which is the key plus any
        // suffix; the URL in the first half stays unchanged.
        EXPECT_EQ(script->connects[0].second, c.name);
        session->stop();
        queue.runDue();
    }
}

TEST_F(StreamSessionTest, EncoderSettingsFollowTheDestination) {
    struct Case {
        StreamPlatform platform;
        StreamResolution resolution;
        StreamCanvas canvas;
        int width, height;
        StreamScaling scaling;
    };
    // The main canvas is 2560x1440 here, which "source" passes through unchanged. On the vertical
    // canvas p1080 and p720 name the shorter side, giving 1080x1920 and 720x1280 whatever the main
    // size is.
    const Case cases[] = {
        {StreamPlatform::twitch, StreamResolution::source, StreamCanvas::main, 2560, 1440,
         StreamScaling::trim},
        {StreamPlatform::twitch, StreamResolution::p720, StreamCanvas::main, 1280, 720,
         StreamScaling::trim},
        {StreamPlatform::tiktok, StreamResolution::p1080, StreamCanvas::vertical, 1080, 1920,
         StreamScaling::letterbox},
        {StreamPlatform::instagram, StreamResolution::p720, StreamCanvas::vertical, 720, 1280,
         StreamScaling::letterbox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.platform)));
        script = std::make_shared<test::FakeTransportScript>();
        auto d = destination(c.platform);
        d.quality.resolution = c.resolution;
        d.canvas = c.canvas;
        auto session = make(d, "k", 2560, 1440);
        session->start();
        queue.runDue();
        ASSERT_EQ(script->videoSettings.size(), 1u);
        const auto& v = script->videoSettings[0];
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.scaling, c.scaling);
        // Quality is given in kbps and the encoder settings in bits per second: 4500 becomes
        // 4'500'000 and 160 becomes 160'000.
        EXPECT_EQ(v.bitrate, 4'500'000);
        EXPECT_EQ(v.fps, 30);
        EXPECT_EQ(v.keyFrameIntervalSeconds, 2);
        EXPECT_EQ(script->audioSettings.at(0).bitrate, 160'000);
        session->stop();
        queue.runDue();
    }
}

TEST_F(StreamSessionTest, InvalidQualityIsReportedWithoutConnecting) {
    // The unary plus turns each lambda into a plain function pointer. Without it the three lambdas
    // have different types and the braced list has no common element type to loop over.
    for (auto edit :
         {+[](StreamQuality& q) { q.fps = 0; }, +[](StreamQuality& q) { q.videoBitrateKbps = -1; },
          +[](StreamQuality& q) { q.audioBitrateKbps = 0; }}) {
        reports.clear();
        auto d = destination();
        edit(d.quality);
        auto session = make(d);
        session->start();
        queue.advance(10);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], StreamState::error("Invalid quality"));
    }
    // The script is shared by all three sessions, so a single connect from any of them fails this
    // check.
    EXPECT_EQ(script->connectCount(), 0u);
}

TEST_F(StreamSessionTest, StopEndsEveryPhaseWithoutAReport) {
    enum class Phase { backOff, connecting, live };
    for (Phase phase : {Phase::backOff, Phase::connecting, Phase::live}) {
        SCOPED_TRACE(static_cast<int>(phase));
        reports.clear();
        script = std::make_shared<test::FakeTransportScript>();
        if (phase == Phase::backOff) script->failNext("Connection reset");
        auto session = make(destination());
        session->start();
        // Leaving the queue alone in the connecting phase keeps the connect waiting, so stop comes
        // before it has run and the count must stay at 0.
        if (phase != Phase::connecting) queue.runDue();
        const auto reportsBefore = reports.size();
        const auto connectsBefore = script->connectCount();
        session->stop();
        // Long enough for any retry or live check that survived stop to run and show up in the
        // counts.
        queue.advance(600);
        EXPECT_EQ(reports.size(), reportsBefore);
        EXPECT_EQ(script->connectCount(), connectsBefore);
        EXPECT_TRUE(script->interrupted);
        EXPECT_GE(script->closes, 1);
        EXPECT_FALSE(session->isPublishing());
    }
}

TEST_F(StreamSessionTest, LiveCheckEveryThreeSecondsNoticesADrop) {
    auto session = startLive();
    ASSERT_EQ(reports.size(), 1u);
    // Three checks pass on a healthy connection, and none of them adds a report.
    queue.advance(9);
    EXPECT_EQ(reports.size(), 1u);
    script->connected = false;
    queue.advance(3);
    EXPECT_EQ(reports.back(), StreamState::reconnecting(1));
    EXPECT_FALSE(session->isPublishing());
    // The retry after the drop fails as well, so the attempt number rises to 2 and the wait from 2
    // s to 4 s before the session is live again.
    script->failNext("Broken pipe");
    expectNextAttemptAfter(2);
    EXPECT_EQ(reports.back(), StreamState::reconnecting(2));
    expectNextAttemptAfter(4);
    EXPECT_EQ(reports.back().kind, Kind::live);
    EXPECT_TRUE(session->isPublishing());
}

TEST_F(StreamSessionTest, FramesArePacedToTheFrameRateAndIgnoredWhileNotPublishing) {
    auto session = make(destination());
    session->start();
    // This frame must leave no trace: if it were kept, the append counts below would be one too
    // high.
    session->pushVideo(picture(), 1.0);  // still connecting
    queue.runDue();
    ASSERT_TRUE(session->isPublishing());
    // A 60 Hz frame clock into a 30 fps destination: every second frame is sent.
    for (int i = 0; i < 12; ++i) {
        session->pushVideo(picture(), 10.0 + i / 60.0);
        // Frames 0 and 1 give 1, frames 2 and 3 give 2, and frame 11 gives 6. Waiting for an exact
        // count after each push also keeps frames from piling up, which would cause drops.
        const int sent = i / 2 + 1;
        ASSERT_TRUE(test::eventually([&] { return script->videoAppends == sent; })) << i;
    }
    EXPECT_EQ(script->videoAppends, 6);
    session->pushAudio({std::make_shared<PcmBuffer>(AudioFormat::common(), 1024), 10.0});
    EXPECT_TRUE(test::eventually([&] { return script->audioAppends == 1; }));
    // Frames skipped to hold the frame rate are not counted as drops.
    EXPECT_EQ(session->videoDropCount(), 0);
}

TEST_F(StreamSessionTest, ASlowSenderKeepsTheNewestTwoFramesAndCountsDrops) {
    auto session = startLive();
    // With the gate closed the first append is counted but does not finish, which holds up the
    // sender while more frames arrive.
    script->setGate(false);
    session->pushVideo(picture(), 10.0);
    ASSERT_TRUE(test::eventually([&] { return script->videoAppends == 1; }));
    // Frames are 1/30 s apart, so pacing lets them through. Of the six, two stay waiting and four
    // are dropped; once the gate opens, the blocked frame and those two make three appends.
    for (int i = 1; i <= 6; ++i) session->pushVideo(picture(), 10.0 + i / 30.0);
    EXPECT_EQ(session->videoDropCount(), 4);
    script->setGate(true);
    EXPECT_TRUE(test::eventually([&] { return script->videoAppends == 3; }));
    // A new canvas size is sent straight away.
    session->pushVideo(picture(128, 72), 11.0);
    EXPECT_TRUE(test::eventually([&] { return script->videoAppends == 4; }));
    session->stop();
}

}  // namespace
}  // namespace qm
