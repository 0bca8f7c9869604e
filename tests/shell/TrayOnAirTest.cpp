/*
 * Works the tray menu against a test RTMP server and a movie file on disk. Each test chooses an
 * item by its text, waits where the work ends on another thread, then checks the model's state and
 * that the menu now offers the opposite command.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../outputs/MovieProbe.h"
#include "RtmpTestServer.h"
#include "SavedStreamDestination.h"
#include "TrayFixture.h"
#include "WaitUntil.h"
#include "outputs/FfmpegStreamTransport.h"
#include "outputs/StreamingEngine.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The tray's recording and streaming items on the real recorder and the real FFmpeg transport.
class TrayOnAir : public test::TrayFixture {
  protected:
    // The transport factory has to be in place before launch(), which builds the application from
    // the fixture's environment.
    TrayOnAir() {
        f.transports = [] { return std::make_unique<FfmpegStreamTransport>(); };
        launch();
    }
    // Work finishing on other threads reaches the model through its main queue; the menu is
    // rebuilt on the Qt event loop.
    bool runUntil(const std::function<bool()>& done) {
        return test::waitUntil(
            [&] {
                // The queue runs before the Qt events, so a menu rebuild caused by a queued result
                // is done by the time the condition is tested.
                f.queue.runDue();
                QCoreApplication::processEvents();
                return done();
            },
            std::chrono::seconds(30));
    }
};

TEST_F(TrayOnAir, GoLiveReadsStopOnceTheServerTakesTheStreamAndStopGoesBackAtOnce) {
    test::RtmpTestServer server;
    ASSERT_TRUE(server.start()) << server.log();
    const auto saved =
        test::saveStreamDestination(model(), f.keychain, "Studio A", server.rtmpURL(), "tray-key");
    ASSERT_TRUE(saved);
    const StreamDestination& destination = *saved;

    choose("Go Live: Studio A");
    ASSERT_TRUE(runUntil([&] {
        return model().streaming().state(destination.id).kind == StreamState::Kind::live;
    })) << server.log();
    EXPECT_TRUE(action("Stop: Studio A"));
    EXPECT_FALSE(action("Go Live: Studio A"));

    // No runUntil() here: choose() handles Qt events once and does not run the model's queue, so
    // the stop has to show without waiting for the transport to finish.
    choose("Stop: Studio A");
    EXPECT_EQ(model().streaming().state(destination.id).kind, StreamState::Kind::idle);
    EXPECT_TRUE(action("Go Live: Studio A"));
}

TEST_F(TrayOnAir, ARecordingStartedAndStoppedFromTheTrayLeavesAMovieFfprobeReads) {
    choose("Start Recording");
    ASSERT_TRUE(model().recording().isRecording()) << model().messageLog().lines().back();
    EXPECT_TRUE(action("Stop Recording"));
    for (int i = 0; i < 30; ++i) f.tick();

    choose("Stop Recording");
    // Stopping is not immediate, so the log and the movie are read only once the recorder reports
    // that it has ended.
    ASSERT_TRUE(runUntil([&] { return !model().recording().isRecording(); }));
    EXPECT_TRUE(action("Start Recording"));
    const std::string saved = "Recording saved: ";
    const std::string& last = model().messageLog().lines().back();
    // A search limited to position 0 is a prefix test. What follows the 17 characters of the
    // prefix is the recording's folder name, and the movie lies inside it.
    ASSERT_EQ(last.rfind(saved, 0), 0u) << last;
    const auto movie =
        model().recording().recordingsFolderURL() / last.substr(saved.size()) / "program.mov";
    const auto probed = test::probeMovie(movie);
    ASSERT_TRUE(probed.readable) << movie;
    ASSERT_TRUE(probed.stream("video"));
    EXPECT_EQ(probed.stream("video")->width, 1920);
    EXPECT_GT(probed.duration, 0);  // a busy encoder drops frames rather than fall behind
}

}  // namespace
}  // namespace qm
