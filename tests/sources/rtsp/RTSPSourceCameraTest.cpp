/*
 * Runs an RTSP source against a GStreamer test camera, from the first connection to decoded
 * frames. Frames arrive in real time and are polled through latestFrame(), while reconnects and
 * keep-alives sit on a manual scheduler and move when a test advances it. Where the traffic
 * matters, a recording proxy stands between the two and keeps the bytes sent and the number of
 * connections.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "LockedManualMainQueue.h"
#include "LogCapture.h"
#include "RecordingTcpProxy.h"
#include "RtspTestCamera.h"
#include "WaitUntil.h"
#include "sources/RTSPSource.h"

namespace qm {
namespace {

using test::RecordingTcpProxy;
using test::RtspTestCamera;

constexpr auto kFrameWait = std::chrono::seconds(20);

class RTSPSourceCameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!RtspTestCamera::available())
            GTEST_SKIP() << "the test camera's GStreamer elements "
                            "are not installed";
    }
    std::unique_ptr<RTSPSource> makeSource(const std::string& url) {
        return std::make_unique<RTSPSource>("rtsp:" + url, "Camera", url, scheduler_, clock_);
    }
    // The URL of `proxy` with the given user information.
    static std::string proxiedURL(const RecordingTcpProxy& proxy, const std::string& userInfo) {
        // `userInfo` is empty or brings its own "@", as in "viewer:wrong@".
        return "rtsp://" + userInfo + "127.0.0.1:" + std::to_string(proxy.port()) + "/cam";
    }
    static bool hasFrameOfSize(const RTSPSource& source, int width, int height) {
        const auto frame = source.latestFrame();
        return frame && frame->pixelBuffer->width() == width &&
               frame->pixelBuffer->height() == height;
    }
    // Waits for a frame newer than `after` (host-clock seconds).
    static bool waitForFrameAfter(const RTSPSource& source, double after) {
        return test::waitUntil(
            [&] {
                const auto frame = source.latestFrame();
                return frame && frame->presentationTime > after;
            },
            kFrameWait);
    }

    // Waits until the scheduler holds exactly one item, due `seconds` from now.
    bool waitForReconnectIn(double seconds) {
        // The whole list is compared, so a keep-alive still pending beside the reconnect fails the
        // check: at clock 8 with 4 seconds it has to be {12}. Exact equality of doubles relies on
        // the scheduler adding the same delay to the same clock reading.
        const double due = schedulerClock_.now() + seconds;
        return test::waitUntil([&] { return scheduler_.dueTimes() == std::vector<double>{due}; });
    }

    // Two clocks, so that advancing the scheduler does not shift the time base of the frames: the
    // source gets the steady one, and the scheduler runs on the manual one.
    SteadyHostClock clock_;
    ManualHostClock schedulerClock_;
    test::LockedManualMainQueue scheduler_{schedulerClock_};
};

TEST_F(RTSPSourceCameraTest, PublishesBgraFramesForEveryPacketization) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"single units and FU-A", {}},
        {"aggregation packets (STAP-A)", {"--stap"}},
        {"a small MTU (many FU-A fragments)", {"--mtu", "300"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RtspTestCamera camera(c.arguments);
        ASSERT_TRUE(camera.start());
        RecordingTcpProxy proxy(camera.port());
        auto source = makeSource(proxiedURL(proxy, ""));
        ASSERT_TRUE(source->start());
        ASSERT_TRUE(test::waitUntil([&] { return hasFrameOfSize(*source, 640, 360); }, kFrameWait));
        const auto frame = source->latestFrame();
        // Row 180, pixel 320 is the centre of a 640x360 picture at 4 bytes per pixel. In BGRA
        // order byte 3 is alpha, which must be opaque.
        const auto* centre = frame->pixelBuffer->row(180) + 320 * 4;
        EXPECT_EQ(centre[3], 0xFF);
        const double firstTime = frame->presentationTime;
        // Frame times lie on a grid of 1/600 second: 0.5 gives 300, a whole number.
        EXPECT_NEAR(firstTime * 600, std::round(firstTime * 600), 1e-6);
        EXPECT_TRUE(waitForFrameAfter(*source, firstTime));
        source->stop();
        // Nothing is written unless the variable is set. `&c - cases` is the index of the case,
        // which works because `c` refers into the array; the files are camera-0.bin to
        // camera-2.bin.
        if (const char* dir = std::getenv("QM_RTSP_RECORD_CORPUS")) {
            // Keeps what the camera sent, to refresh the fuzzing corpus by hand.
            std::ofstream(std::string(dir) + "/camera-" + std::to_string(&c - cases) + ".bin",
                          std::ios::binary)
                << proxy.sentByServer();
        }
    }
}

TEST_F(RTSPSourceCameraTest, CredentialsAnswerEachChallenge) {
    struct Case {
        const char* auth;
        const char* expectedScheme;
    };
    // With both offered the camera sends Basic, then Digest: the last challenge wins.
    const Case cases[] = {{"basic", "Authorization: Basic "},
                          {"digest", "Authorization: Digest username=\"viewer\""},
                          {"both", "Authorization: Digest username=\"viewer\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.auth);
        // The colon and the space have to be percent-encoded in the URL, so "pa%3Ass%20w" must be
        // decoded to "pa:ss w" before the client uses it.
        RtspTestCamera camera({"--auth", c.auth, "--user", "viewer", "--password", "pa:ss w"});
        ASSERT_TRUE(camera.start());
        RecordingTcpProxy proxy(camera.port());
        auto source = makeSource(proxiedURL(proxy, "viewer:pa%3Ass%20w@"));
        ASSERT_TRUE(source->start());
        ASSERT_TRUE(test::waitUntil([&] { return hasFrameOfSize(*source, 640, 360); }, kFrameWait));
        const std::string sent = proxy.sentByClients();
        EXPECT_NE(sent.find(c.expectedScheme), std::string::npos) << sent;
        EXPECT_EQ(sent.find("pa:ss"), std::string::npos);
        source->stop();
    }
}

TEST_F(RTSPSourceCameraTest, WrongCredentialsAreLoggedAndRetriedFourSecondsLater) {
    test::LogCapture log;
    RtspTestCamera camera({"--auth", "digest", "--user", "viewer", "--password", "right"});
    ASSERT_TRUE(camera.start());
    RecordingTcpProxy proxy(camera.port());
    auto source = makeSource(proxiedURL(proxy, "viewer:wrong@"));
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::LogCapture::contains("RTSP DESCRIBE failed (401) for 127.0.0.1"); },
        kFrameWait));
    ASSERT_TRUE(waitForReconnectIn(4));
    EXPECT_EQ(proxy.connections(), 1);
    scheduler_.advance(4);
    EXPECT_TRUE(test::waitUntil([&] { return proxy.connections() == 2; }));
    EXPECT_FALSE(source->latestFrame());
    for (const auto& line : test::LogCapture::lines()) EXPECT_EQ(line.find("wrong"), line.npos);
}

TEST_F(RTSPSourceCameraTest, AKilledCameraIsTriedEveryFourSecondsUntilItIsBack) {
    RtspTestCamera camera;
    ASSERT_TRUE(camera.start());
    auto source = makeSource(camera.url());
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(test::waitUntil([&] { return hasFrameOfSize(*source, 640, 360); }, kFrameWait));

    camera.stop();
    // Each pass ends in a refused connection that posts the next attempt, so the following pass
    // can start with the same check. The delay stays at 4 seconds and does not grow.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(waitForReconnectIn(4));  // the only pending work: the keep-alive is gone
        scheduler_.advance(3.9);
        EXPECT_EQ(scheduler_.pendingCount(), 1u);
        scheduler_.advance(0.1);  // connects, is refused, and schedules the next attempt
    }
    // The next attempt must be pending before the camera returns, so that advancing by 4 triggers
    // it. The source keeps its URL, so the camera has to come back at the same address.
    ASSERT_TRUE(waitForReconnectIn(4));
    // A frame from before the camera stopped may still be held; comparing with this time keeps it
    // from passing as a new one.
    const double beforeRestart = clock_.now();
    ASSERT_TRUE(camera.start());
    scheduler_.advance(4);
    EXPECT_TRUE(waitForFrameAfter(*source, beforeRestart));
    source->stop();
}

TEST_F(RTSPSourceCameraTest, AfterStopNoRequestIsSent) {
    RtspTestCamera camera;
    ASSERT_TRUE(camera.start());
    RecordingTcpProxy proxy(camera.port());
    auto source = makeSource(proxiedURL(proxy, ""));
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(test::waitUntil([&] { return hasFrameOfSize(*source, 640, 360); }, kFrameWait));
    ASSERT_TRUE(scheduler_.waitForPending(1));  // the keep-alive
    source->stop();
    // Taken after stop(), so whatever stop() itself sends belongs to the baseline. The 60 seconds
    // that follow would cover two keep-alives.
    const std::string sent = proxy.sentByClients();
    scheduler_.advance(60);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // anything late would show
    EXPECT_EQ(proxy.sentByClients(), sent);
    EXPECT_EQ(proxy.connections(), 1);
    EXPECT_FALSE(source->isRunning());
    EXPECT_TRUE(source->latestFrame());  // the last frame stays
}

}  // namespace
}  // namespace qm
