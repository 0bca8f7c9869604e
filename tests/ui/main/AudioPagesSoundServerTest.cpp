#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "../sources/FakeScreenCaptureBackend.h"
#include "AppTestDoubles.h"
#include "KitApplication.h"
#include "PulseAudioServer.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "app/AppModel.h"
#include "audio/AudioMixerEngine.h"
#include "audio/MixClock.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "media/SFXStore.h"
#include "media/SFXSynth.h"
#include "platform/audio/PulseAudioSystem.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "platform/gpu/GpuContext.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "render/FrameClock.h"
#include "ui/panels/SoundPad.h"
#include "ui/panels/SoundboardTab.h"

namespace qm {
namespace {

SoundPad* padNamed(const SoundboardTab& tab, const std::string& name) {
    for (auto* pad : tab.pads())
        if (pad->sound().name == name) return pad;
    return nullptr;
}

// The soundboard on the real clocks and the Qt main queue, playing into a private sound server
// with the program output chosen: the engine ends the sound by itself, and Stop ends it early.
TEST(SoundboardOnSoundServer, APadPlaysToItsEndAndStopEndsItEarly) {
    test::kitApplication();
    test::PulseAudioServer server;
    ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
    test::ScopedDataDir data;
    SteadyHostClock clock;
    QtMainQueue queue;
    SystemWallClock wall;
    Settings settings(data.path() / "preferences.json");
    settings.setString("Quillmarrow.programOutputUID", "qm_test_sink");
    auto audio = PulseAudioSystem::connect(server.server(), clock);
    ASSERT_TRUE(audio) << audio.error().message();
    FakeVideoCaptureBackend cameras;
    test::FakeScreenCaptureBackend screens;
    InMemoryKeychain keychain;
    test::FakeKeyGrabber keys;
    AppPorts ports;
    ports.virtualCamera = std::make_shared<test::RecordingVirtualCamera>();
    ports.diskSpace = std::make_shared<test::FakeDiskSpace>();
    auto model = std::make_unique<AppModel>(
        AppEnvironment{clock, queue, wall, settings, GpuContext::shared(),
                       std::make_unique<ThreadFrameClock>(clock, 30), **audio,
                       std::make_unique<SteadyMixClock>(), AudioMixerEngine::Options{}, cameras,
                       screens, keychain, keys, [] { return nullptr; }, ports});
    model->refreshDevices();
    AudioMixerEngine& mixer = model->audioMixer();
    ASSERT_TRUE(mixer.programOutput());
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return model->sfxStore().sounds().size() == SFXSynth::presets().size(); }, 60));

    SoundboardTab tab(*model, model->sfxStore(), mixer);
    tab.resize(640, 900);
    tab.show();
    QCoreApplication::processEvents();
    const auto lines = model->log().size();
    QTest::mouseClick(padNamed(tab, "Ding"), Qt::LeftButton);
    EXPECT_TRUE(mixer.sfxPlaying());
    EXPECT_TRUE(tab.stopButton()->isEnabled());
    EXPECT_EQ(model->log().size(), lines);  // an output is chosen: no hint
    EXPECT_TRUE(test::processEventsUntil([&] { return !mixer.sfxPlaying(); }, 20));
    EXPECT_FALSE(tab.stopButton()->isEnabled());
    EXPECT_TRUE(test::processEventsUntil([&] { return !model->nowPlayingSFXID(); }, 5));

    QTest::mouseClick(padNamed(tab, "Applause"), Qt::LeftButton);
    ASSERT_TRUE(mixer.sfxPlaying());
    QTest::mouseClick(tab.stopButton(), Qt::LeftButton);
    EXPECT_FALSE(mixer.sfxPlaying());
    EXPECT_FALSE(tab.stopButton()->isEnabled());
    test::processEventsFor(0.3);
    EXPECT_FALSE(mixer.sfxPlaying());
}

}  // namespace
}  // namespace qm
