/*
 * Presses the buttons of the control rail and checks what comes out at the far end: a movie, a
 * live stream and a picture file. After each action a test calls runUntil(), which moves the show,
 * the main queue and the Qt event loop on until the rail or the message log shows the result. File
 * names are taken from the log message that reports the save.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <filesystem>

#include "../outputs/MovieProbe.h"
#include "MainWindowFixture.h"
#include "RtmpTestServer.h"
#include "SavedStreamDestination.h"
#include "WaitUntil.h"
#include "base/PixelBuffer.h"
#include "outputs/FfmpegStreamTransport.h"
#include "outputs/StreamingEngine.h"
#include "render/CompositorEngine.h"
#include "scene/StaticSource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/kit/Theme.h"
#include "ui/main/ControlRail.h"
#include "ui/main/StudioControlRail.h"

namespace qm {
namespace {

// The rail's Record, Stream and Screenshot buttons on the real recorder, the real FFmpeg
// transport, a private nginx and the compositor's frames.
class ControlRailOnAir : public testing::Test {
  protected:
    // The transport factory has to be in place before build(), so that the model is made with it.
    // The rail in turn needs the finished model's switcher.
    void SetUp() override {
        fixture.f.transports = [] { return std::make_unique<FfmpegStreamTransport>(); };
        model = &fixture.f.build();
        rail = makeControlRail(fixture.context(), model->switcher(), &window);
        window.show();
    }
    // The show runs on (a frame per turn, and the queue's timers with it); work finishing on
    // other threads reaches the model through its main queue; the rail is redrawn from the Qt
    // event loop.
    bool runUntil(const std::function<bool()>& done) {
        return test::waitUntil(
            [&] {
                // The order lets one turn carry a change all the way: the frame and the queued
                // work alter the model, then the events redraw the rail, and only then is the
                // condition read.
                fixture.f.tick();
                fixture.f.queue.runDue();
                QApplication::processEvents();
                return done();
            },
            std::chrono::seconds(30));
    }
    QColor streamTint() const {
        // The Active group is named explicitly, so the answer does not depend on whether the
        // window has the focus.
        return rail->streamButton().palette().color(QPalette::Active, QPalette::ButtonText);
    }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    QWidget window;
    ControlRail* rail = nullptr;
};

TEST_F(ControlRailOnAir, RecordAndStopLeaveAProgramMovieFfprobeReads) {
    rail->recordButton().click();
    ASSERT_TRUE(model->recording().isRecording()) << model->messageLog().lines().back();
    ASSERT_TRUE(runUntil([&] { return rail->recordButton().text() == "Stop Recording"; }));
    // These extra frames give the movie some length, which the duration check at the end relies
    // on.
    for (int i = 0; i < 30; ++i) fixture.f.tick();

    rail->recordButton().click();
    ASSERT_TRUE(runUntil([&] { return rail->recordButton().text() == "Record"; }));
    EXPECT_FALSE(model->recording().isRecording());
    const std::string saved = "Recording saved: ";
    const std::string& last = model->messageLog().lines().back();
    // rfind() with position 0 can match only at the start, so this is a prefix test. The rest of
    // the message is the recording's folder name, and the movie lies inside it as program.mov.
    ASSERT_EQ(last.rfind(saved, 0), 0u) << last;
    const auto movie =
        model->recording().recordingsFolderURL() / last.substr(saved.size()) / "program.mov";
    const auto probed = test::probeMovie(movie);
    ASSERT_TRUE(probed.readable) << movie;
    ASSERT_TRUE(probed.stream("video"));
    EXPECT_GT(probed.duration, 0);
}

TEST_F(ControlRailOnAir, ALiveDestinationReadsLiveAndALostServerTurnsTheButtonYellow) {
    test::RtmpTestServer server;
    ASSERT_TRUE(server.start()) << server.log();
    const auto saved = test::saveStreamDestination(*model, fixture.f.keychain, "Studio A",
                                                   server.rtmpURL(), "rail-key");
    ASSERT_TRUE(saved);
    const StreamDestination& destination = *saved;
    EXPECT_EQ(rail->streamButton().text(), "Stream");
    EXPECT_EQ(rail->streamButton().toolTip(), "RTMP streaming destinations");

    model->streaming().start(destination);
    ASSERT_TRUE(runUntil([&] { return rail->streamButton().text() == "LIVE ×1"; })) << server.log();
    EXPECT_EQ(streamTint(), themeColor(ThemeColor::red));
    EXPECT_EQ(rail->streamButton().toolTip(), "Streaming live to 1 destination");

    server.stop();
    // An idle rail also reads "Stream", so the text alone would not show that the destination is
    // still trying to connect; the yellow tint tells the two apart.
    ASSERT_TRUE(runUntil([&] {
        return rail->streamButton().text() == "Stream" &&
               streamTint() == themeColor(ThemeColor::yellow);
    }));
    model->streaming().stop(destination.id);
}

TEST_F(ControlRailOnAir, ScreenshotOfAComposedProgramWritesAPNG) {
    auto card = PixelBuffer::create(64, 36);
    card->fill(0, 0, 255, 255);
    // The layer finds its source by this id, so both strings must be equal. The picture comes from
    // the buffer, not from a file of that name.
    model->library().registerSource(
        std::make_shared<StaticSource>("image:/card.png", "Card", card));
    MixerScene onAir;
    onAir.layers = {LayerState("image:/card.png")};
    model->switcher().setScene(onAir, false);
    // The program buffer is null until a frame has been composed, and the screenshot is meant to
    // show one.
    ASSERT_TRUE(runUntil([&] { return model->engine().programPixelBuffer() != nullptr; }));
    rail->screenshotButton().click();
    const std::string saved = "Screenshot saved: ";
    // The empty log is handled first, because back() on an empty container is undefined.
    const auto lastLog = [&] {
        return model->messageLog().lines().empty() ? "" : model->messageLog().lines().back();
    };
    ASSERT_TRUE(runUntil([&] { return lastLog().rfind(saved, 0) == 0; })) << lastLog();
    const auto file = model->recording().recordingsFolderURL() / lastLog().substr(saved.size());
    const QImage shot(QString::fromStdString(file.string()));
    ASSERT_FALSE(shot.isNull()) << file;
    // The picture has the size of the whole program, not of the 64 by 36 card in it.
    EXPECT_EQ(shot.size(), QSize(1920, 1080));
}

}  // namespace
}  // namespace qm
