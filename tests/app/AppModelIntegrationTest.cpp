#include <gtest/gtest.h>

#include <filesystem>

#include "../audio/FakeAudioSystem.h"
#include "../outputs/MovieProbe.h"
#include "../sources/FakeScreenCaptureBackend.h"
#include "AppTestDoubles.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "app/AppModel.h"
#include "audio/MixClock.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "outputs/ProgramRecorder.h"
#include "outputs/ReplayBuffer.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "platform/gpu/GpuContext.h"
#include "platform/keychain/InMemoryKeychain.h"

namespace qm {
namespace {

// The model on the real clocks, the real frame clock and the Qt main queue: its frames, audio
// and timers run as in the studio.
TEST(AppModelIntegration, RealClocksFeedTheOutputsAndRunTheWatchers) {
    test::ensureCoreApplication();
    test::ScopedDataDir data;
    SteadyHostClock clock;
    QtMainQueue queue;
    SystemWallClock wall;
    Settings settings(data.path() / "preferences.json");
    test::FakeAudioSystem audio;
    FakeVideoCaptureBackend cameras;
    test::FakeScreenCaptureBackend screens;
    InMemoryKeychain keychain;
    test::FakeKeyGrabber keys;
    auto vcam = std::make_shared<test::RecordingVirtualCamera>();
    auto disk = std::make_shared<test::FakeDiskSpace>();
    AppPorts ports;
    ports.virtualCamera = vcam;
    ports.diskSpace = disk;
    auto model = std::make_unique<AppModel>(
        AppEnvironment{clock, queue, wall, settings, GpuContext::shared(),
                       std::make_unique<ThreadFrameClock>(clock, 30), audio,
                       std::make_unique<SteadyMixClock>(), AudioMixerEngine::Options{}, cameras,
                       screens, keychain, keys, [] { return nullptr; }, ports});
    model->audioMixer().rebuildAll();

    const auto movie = data.path() / "program.mov";
    ASSERT_TRUE(model->recorder().start(movie, 30, RecordingQuality::hevcHigh, true, 1920, 1080));
    model->audioMixer().sinks().setProgramAudioSink(
        [recorder = &model->recorder()](const PcmBuffer& block, double time) {
            recorder->appendAudio(block, time);
        });

    // The statistics timer measures the frame clock; the disk figure is read again at tick 5.
    EXPECT_TRUE(test::processEventsUntil([&] { return disk->queries >= 2; }, 20));
    EXPECT_GT(model->stats().fps(), 10);
    EXPECT_GT(vcam->frames().size(), 60u);
    EXPECT_FALSE(model->replay().contents().video.empty());
    EXPECT_FALSE(model->replay().contents().audio.empty());

    model->audioMixer().sinks().setProgramAudioSink(nullptr);
    bool stopped = false;
    model->recorder().stop([&](std::optional<std::filesystem::path>) { stopped = true; });
    ASSERT_TRUE(test::waitUntil([&] { return stopped; }));
    model.reset();

    const auto probed = test::probeMovie(movie);
    ASSERT_TRUE(probed.readable);
    ASSERT_TRUE(probed.stream("video"));
    EXPECT_EQ(probed.stream("video")->width, 1920);
    EXPECT_TRUE(probed.stream("audio"));
    EXPECT_GT(probed.duration, 3);
}

}  // namespace
}  // namespace qm
