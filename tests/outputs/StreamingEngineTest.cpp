/*
 * Checks how StreamingEngine creates, feeds, samples and removes sessions, and how it turns their
 * reports into a state per destination. Starting a destination reads its key from the keychain,
 * then asks the fixture for a transport and a runner. Session work waits in runnerWork and reports
 * wait in the manual queue, so a test can stop between the two. Each transport gets its own
 * script, stored in creation order, which is how a test finds the session it wants to inspect.
 */
#include <gtest/gtest.h>

#include "FakeStreamTransport.h"
#include "base/MainQueue.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamingEngine.h"
#include "platform/keychain/InMemoryKeychain.h"

namespace qm {
namespace {

using Kind = StreamState::Kind;

class StreamingEngineTest : public ::testing::Test {
  protected:
    // The first factory adds one script per session, so the size of scripts is the number of
    // sessions built and scripts[0] belongs to the first one started. The second returns a runner
    // that only stores the work; runSessions or the test itself has to run it.
    StreamingEngineTest() {
        engine = std::make_unique<StreamingEngine>(
            keychain, queue,
            [this] {
                scripts.push_back(std::make_shared<test::FakeTransportScript>());
                return std::make_unique<test::FakeStreamTransport>(scripts.back());
            },
            [this](const Uuid&) {
                return
                    [this](std::function<void()> work) { runnerWork.push_back(std::move(work)); };
            });
    }

    // Runs the sessions' queued work (connects), then the main queue's due work (reports).
    void runSessions() {
        // The work is moved out and erased before it runs, because running it may append to the
        // same vector and invalidate a reference to its front. Work that the later runDue adds
        // stays queued until the next call.
        while (!runnerWork.empty()) {
            auto work = std::move(runnerWork.front());
            runnerWork.erase(runnerWork.begin());
            work();
        }
        queue.runDue();
    }

    // The key is saved under the destination's id, so tests may change platform or quality
    // afterwards and the engine still finds it. Its text contains the id, which lets a test see
    // that the right key was used.
    StreamDestination withKey(StreamCanvas canvas = StreamCanvas::main,
                              StreamResolution resolution = StreamResolution::source) {
        StreamDestination d;
        d.name = "Dest";
        d.platform = StreamPlatform::custom;
        d.serverURL = "rtmp://127.0.0.1:1/live";
        d.quality = {resolution, 60, 6000, 160};
        d.canvas = canvas;
        StreamDestinationStore::saveStreamKey(keychain, "key-" + d.id.toString(), d.id);
        return d;
    }

    ManualHostClock clock;
    ManualMainQueue queue{clock};
    InMemoryKeychain keychain;
    std::vector<std::shared_ptr<test::FakeTransportScript>> scripts;
    std::vector<std::function<void()>> runnerWork;
    // Declared last so that it is destroyed first, while the queue, keychain and scripts it works
    // with still exist.
    std::unique_ptr<StreamingEngine> engine;
};

TEST_F(StreamingEngineTest, StartWithoutAKeyIsAnErrorWithoutASession) {
    StreamDestination d;
    d.serverURL = "rtmp://127.0.0.1:1/live";
    engine->start(d);
    EXPECT_EQ(engine->state(d.id),
              StreamState::error("No stream key — edit the destination to add one"));
    EXPECT_FALSE(engine->hasSession(d.id));
    EXPECT_FALSE(engine->hasHealthTask());
    // The missing key is found before a transport is requested.
    EXPECT_TRUE(scripts.empty());
}

TEST_F(StreamingEngineTest, StartGoesConnectingThenLiveAndASecondStartIsIgnored) {
    auto d = withKey();
    engine->start(d);
    EXPECT_EQ(engine->state(d.id), StreamState::connecting());
    EXPECT_TRUE(engine->isActive());
    // This second start comes while the connect is still queued and the one below while the
    // session is live; neither may build another transport.
    engine->start(d);
    runSessions();
    EXPECT_EQ(scripts.size(), 1u);
    EXPECT_EQ(engine->state(d.id).kind, Kind::live);
    EXPECT_EQ(scripts[0]->connects.at(0).second, "key-" + d.id.toString());
    engine->start(d);
    EXPECT_EQ(scripts.size(), 1u);
    EXPECT_EQ(engine->state(d.id).kind, Kind::live);
}

TEST_F(StreamingEngineTest, ReportsAfterStopAreDropped) {
    auto d = withKey();
    engine->start(d);
    // The connect succeeds and its report is on its way to the main thread when stop comes.
    auto connect = std::move(runnerWork.front());
    runnerWork.clear();
    // Called directly and not through runSessions, so the connect is done but its live report is
    // still in the main queue.
    connect();
    engine->stop(d.id);
    engine->setState(d.id, StreamState::idle());
    // Delivers the late report. If the engine accepted it, the idle state set above would turn to
    // live without a session behind it.
    queue.runDue();
    EXPECT_EQ(engine->state(d.id), StreamState::idle());
    EXPECT_FALSE(engine->hasSession(d.id));
    EXPECT_FALSE(engine->isActive());
}

TEST_F(StreamingEngineTest, AnErrorRemovesTheSessionAndARestartBuildsANewOne) {
    auto d = withKey();
    engine->start(d);
    // Setting the failure after start is early enough, since the connect does not run before
    // runSessions.
    scripts[0]->failNext({StreamFailure::Kind::badName, "NetStream.Publish.BadName"});
    runSessions();
    EXPECT_EQ(engine->state(d.id), StreamState::error("Stream key rejected — check the key"));
    EXPECT_FALSE(engine->hasSession(d.id));
    EXPECT_FALSE(engine->isActive());

    engine->start(d);
    EXPECT_EQ(scripts.size(), 2u);
    EXPECT_EQ(engine->state(d.id), StreamState::connecting());
    runSessions();
    EXPECT_EQ(engine->state(d.id).kind, Kind::live);
}

TEST_F(StreamingEngineTest, PlatformLimitsAndCanvasSizesApplyToTheSession) {
    // The main destination uses "source" and so takes this size. The vertical one also uses
    // "source" but gets 1080x1920, independent of the provider.
    engine->setCanvasSizeProvider([] { return std::pair{3840, 2160}; });
    auto main = withKey(StreamCanvas::main);
    main.platform = StreamPlatform::facebook;
    main.quality.videoBitrateKbps = 9000;
    auto vertical = withKey(StreamCanvas::vertical);
    engine->start(main);
    engine->start(vertical);
    runSessions();
    const auto& mainVideo = scripts[0]->videoSettings.at(0);
    EXPECT_EQ(std::pair(mainVideo.width, mainVideo.height), std::pair(3840, 2160));
    // The destination asked for 60 fps and 9000 kbps; for Facebook these become 30 fps and
    // 6'000'000 bits per second, while the size is left alone.
    EXPECT_EQ(mainVideo.fps, 30);
    EXPECT_EQ(mainVideo.bitrate, 6'000'000);
    const auto& verticalVideo = scripts[1]->videoSettings.at(0);
    EXPECT_EQ(std::pair(verticalVideo.width, verticalVideo.height), std::pair(1080, 1920));
}

TEST_F(StreamingEngineTest, FramesReachOnlyTheSessionsOfTheirCanvas) {
    auto mainA = withKey(StreamCanvas::main);
    auto mainB = withKey(StreamCanvas::main);
    auto vertical = withKey(StreamCanvas::vertical);
    // The start order fixes the indexes used below: 0 is mainA, 1 is mainB and 2 is vertical.
    for (const auto& d : {mainA, mainB, vertical}) engine->start(d);
    runSessions();
    auto frame = PixelBuffer::create(32, 18);
    for (int i = 1; i <= 3; ++i) {
        // Steps of 1/60 s match the destinations' 60 fps, so no frame is skipped by pacing, and
        // waiting for both sessions each time keeps their queues from filling.
        engine->feedVideoMain(frame, 100.0 + i / 60.0);
        ASSERT_TRUE(test::eventually(
            [&] { return scripts[0]->videoAppends == i && scripts[1]->videoAppends == i; }));
    }
    engine->feedVideoVertical(frame, 100.0);
    EXPECT_TRUE(test::eventually([&] { return scripts[2]->videoAppends == 1; }));
    EXPECT_EQ(scripts[0]->videoAppends, 3);

    PcmBuffer block(AudioFormat::common(), 1024);
    block.setFrameLength(1024);
    // Marks the last sample of the second channel, so a copy that is cut short or misses a channel
    // loses the value.
    block.floatChannel(1)[1023] = 0.5f;
    engine->feedAudio(block, 100.0);
    block.floatChannel(1)[1023] = 0;  // the sessions hold their own copy
    EXPECT_TRUE(test::eventually([&] {
        return scripts[0]->audioAppends == 1 && scripts[1]->audioAppends == 1 &&
               scripts[2]->audioAppends == 1;
    }));
    for (const auto& script : scripts) EXPECT_EQ(script->lastAudioSample, 0.5f);

    engine->stop(mainB.id);
    engine->feedVideoMain(frame, 101.0);
    EXPECT_TRUE(test::eventually([&] { return scripts[0]->videoAppends == 4; }));
    EXPECT_EQ(scripts[1]->videoAppends, 3);
}

TEST_F(StreamingEngineTest, HealthIsSampledEveryTwoSecondsForLiveSessions) {
    auto live = withKey();
    auto retrying = withKey();
    engine->start(live);
    engine->start(retrying);
    // The second session fails once and stays in reconnecting(1): its work goes to runnerWork,
    // which this test does not run again.
    scripts[1]->failNext("Connection reset");
    runSessions();
    ASSERT_EQ(engine->state(retrying.id), StreamState::reconnecting(1));
    EXPECT_TRUE(engine->hasHealthTask());

    int published = 0;
    QObject::connect(&engine->health(), &StreamHealthModel::healthChanged, [&] { ++published; });
    scripts[0]->bytes = 1'500'000;
    scripts[0]->fps = 30;
    queue.advance(1.99);
    EXPECT_TRUE(engine->health().health().empty());
    queue.advance(0.01);
    ASSERT_EQ(engine->health().health().size(), 1u);
    // The first sample counts from zero bytes: 1'500'000 bytes times 8 over 2 s is 6000 kbps. The
    // next adds 250'000 bytes, giving 1000 kbps, and the one after adds none, giving 0.
    EXPECT_EQ(engine->health().health().at(live.id), (StreamHealth{6000, 30, 0}));
    EXPECT_EQ(published, 1);

    scripts[0]->bytes = 1'500'000 + 250'000;
    queue.advance(2);
    EXPECT_EQ(engine->health().health().at(live.id).kbps, 1000);
    queue.advance(2);
    EXPECT_EQ(engine->health().health().at(live.id).kbps, 0);
    const int before = published;
    // The rate was already 0 at the previous sample, so the map is equal and no signal may follow.
    queue.advance(2);
    EXPECT_EQ(published, before) << "an unchanged map is published again";

    engine->stop(live.id);
    engine->stop(retrying.id);
    // With no session left, one more interval leaves an empty map and no task. The start below
    // must create the task again.
    queue.advance(2);
    EXPECT_TRUE(engine->health().health().empty());
    EXPECT_FALSE(engine->hasHealthTask());
    engine->start(live);
    EXPECT_TRUE(engine->hasHealthTask());
}

TEST_F(StreamingEngineTest, LiveCountSinceAndActivity) {
    const auto a = Uuid::generate(), b = Uuid::generate(), c = Uuid::generate();
    const auto early = std::chrono::system_clock::time_point(std::chrono::seconds(1000));
    const auto late = std::chrono::system_clock::time_point(std::chrono::seconds(2000));
    EXPECT_FALSE(engine->liveSince());
    // States are set directly, without sessions, so this covers just the bookkeeping. The earlier
    // of the two live times, 1000 s, is the one liveSince must return, although it was set second.
    engine->setState(a, StreamState::live(late));
    engine->setState(b, StreamState::live(early));
    engine->setState(c, StreamState::error("x"));
    EXPECT_EQ(engine->liveCount(), 2);
    EXPECT_EQ(engine->liveSince(), early);
    EXPECT_TRUE(engine->isActive());
    engine->setState(a, StreamState::idle());
    engine->setState(b, StreamState::error("y"));
    EXPECT_EQ(engine->liveCount(), 0);
    EXPECT_FALSE(engine->isActive());
    // Reconnecting counts as active although it is not live; idle and error do not.
    engine->setState(c, StreamState::reconnecting(3));
    EXPECT_TRUE(engine->isActive());
}

}  // namespace
}  // namespace qm
