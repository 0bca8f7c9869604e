#include <gtest/gtest.h>

#include <filesystem>

#include "../outputs/MovieProbe.h"
#include "QtEvents.h"
#include "RealClockAppModel.h"
#include "WaitUntil.h"
#include "outputs/ProgramRecorder.h"
#include "outputs/ReplayBuffer.h"

namespace qm {
namespace {

// The model on the real clocks, the real frame clock and the Qt main queue: its frames, audio
// and timers run as in the studio.
TEST(AppModelIntegration, RealClocksFeedTheOutputsAndRunTheWatchers) {
    test::ensureCoreApplication();
    test::RealClockAppModel app;
    auto* model = &app.build();
    model->audioMixer().rebuildAll();

    const auto movie = app.data.path() / "program.mov";
    ASSERT_TRUE(model->recorder().start(movie, 30, RecordingQuality::hevcHigh, true, 1920, 1080));
    model->audioMixer().sinks().setProgramAudioSink(
        [recorder = &model->recorder()](const PcmBuffer& block, double time) {
            recorder->appendAudio(block, time);
        });

    // The statistics timer measures the frame clock; the disk figure is read again at tick 5. A
    // loaded machine gets there later, so each is waited for rather than read at one moment.
    EXPECT_TRUE(test::processEventsUntil([&] { return app.disk->queries >= 2; }, 60));
    EXPECT_TRUE(test::processEventsUntil([&] { return model->stats().fps() > 10; }, 60))
        << model->stats().fps();
    EXPECT_TRUE(test::processEventsUntil([&] { return app.vcam->frames().size() > 60u; }, 60))
        << app.vcam->frames().size();
    EXPECT_TRUE(test::processEventsUntil(
        [&] {
            const auto contents = model->replay().contents();
            return !contents.video.empty() && !contents.audio.empty();
        },
        60));

    model->audioMixer().sinks().setProgramAudioSink(nullptr);
    bool stopped = false;
    model->recorder().stop([&](std::optional<std::filesystem::path>) { stopped = true; });
    ASSERT_TRUE(test::waitUntil([&] { return stopped; }));
    app.model.reset();

    const auto probed = test::probeMovie(movie);
    ASSERT_TRUE(probed.readable);
    ASSERT_TRUE(probed.stream("video"));
    EXPECT_EQ(probed.stream("video")->width, 1920);
    EXPECT_TRUE(probed.stream("audio"));
    EXPECT_GT(probed.duration, 3);
}

}  // namespace
}  // namespace qm
