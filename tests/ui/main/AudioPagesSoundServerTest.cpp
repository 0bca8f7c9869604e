#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <sstream>

#include "../../audio/AudioTestSignals.h"
#include "KitApplication.h"
#include "PulseAudioServer.h"
#include "QtEvents.h"
#include "RealClockAppModel.h"
#include "audio/AudioMixerEngine.h"
#include "media/SFXStore.h"
#include "media/SFXSynth.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/Theme.h"
#include "ui/main/AudioHealthSection.h"
#include "ui/main/StatusFactsSource.h"
#include "ui/main/StatusRowView.h"
#include "ui/main/StatusTab.h"
#include "ui/panels/SoundPad.h"
#include "ui/panels/SoundboardTab.h"

namespace qm {
namespace {

SoundPad* padNamed(const SoundboardTab& tab, const std::string& name) {
    for (auto* pad : tab.pads())
        if (pad->sound().name == name) return pad;
    return nullptr;
}

// The audio pages on the real clocks and the Qt main queue, the model playing its program and
// its headphones bus into two sinks of a private sound server.
class AudioPagesOnSoundServer : public testing::Test {
  protected:
    void SetUp() override {
        test::kitApplication();
        ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
        ASSERT_GE(server.loadNullSink("qm_cue_sink"), 0);
        app.settings.setString("Quillmarrow.programOutputUID", "qm_test_sink");
        app.settings.setString("Quillmarrow.previewOutputUID", "qm_cue_sink");
        ASSERT_TRUE(app.connectSoundServer(server.server()));
        model = &app.build();
        model->refreshDevices();
        ASSERT_TRUE(model->audioMixer().isPlayingOnDevice());
    }

    // The server's playback streams, by index.
    std::vector<int> playbackStreams() const {
        std::vector<int> indices;
        std::istringstream lines(server.pactl("list short sink-inputs"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) indices.push_back(std::stoi(line));
        return indices;
    }

    test::PulseAudioServer server;
    test::RealClockAppModel app;
    AppModel* model = nullptr;
};

// The engine ends the sound by itself, and Stop ends it early.
TEST_F(AudioPagesOnSoundServer, APadPlaysToItsEndAndStopEndsItEarly) {
    AudioMixerEngine& mixer = model->audioMixer();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return model->sfxStore().sounds().size() == SFXSynth::presets().size(); }, 60));

    SoundboardTab tab(model->sounds(), model->sfxStore(), mixer);
    tab.resize(640, 900);
    tab.show();
    QCoreApplication::processEvents();
    const auto lines = model->messageLog().lines().size();
    QTest::mouseClick(padNamed(tab, "Ding"), Qt::LeftButton);
    EXPECT_TRUE(mixer.sfxPlaying());
    EXPECT_TRUE(tab.stopButton()->isEnabled());
    EXPECT_EQ(model->messageLog().lines().size(), lines);  // an output is chosen: no hint
    EXPECT_TRUE(test::processEventsUntil([&] { return !mixer.sfxPlaying(); }, 20));
    EXPECT_FALSE(tab.stopButton()->isEnabled());
    EXPECT_TRUE(test::processEventsUntil([&] { return !model->sounds().nowPlayingSFXID(); }, 5));

    QTest::mouseClick(padNamed(tab, "Applause"), Qt::LeftButton);
    ASSERT_TRUE(mixer.sfxPlaying());
    QTest::mouseClick(tab.stopButton(), Qt::LeftButton);
    EXPECT_FALSE(mixer.sfxPlaying());
    EXPECT_FALSE(tab.stopButton()->isEnabled());
    test::processEventsFor(0.3);
    EXPECT_FALSE(mixer.sfxPlaying());
}

// A channel's rings (one for the program, one for the headphones) leave buffering only once they
// hold 3072 frames, so a burst must be longer than that to run dry (an underrun each); one above
// 16384 frames is trimmed back first (a drift trim each). The status page shows the sums;
// "Restart audio" makes both playback streams anew on the server, the counters read zero, and
// the program plays again.
TEST_F(AudioPagesOnSoundServer, RestartAudioMakesTheStreamsAnewAndZeroesTheCounters) {
    AudioMixerEngine& mixer = model->audioMixer();
    ASSERT_TRUE(test::processEventsUntil([&] { return !mixer.rebuildPending(); }, 10));
    auto& feed = mixer.addSourceChannel("qm-feed", "Feed", "network", false, std::nullopt);
    ASSERT_TRUE(test::processEventsUntil([&] { return !mixer.rebuildPending(); }, 10));
    const auto loudest = std::make_shared<std::atomic<float>>(0.0f);
    mixer.sinks().setProgramAudioSink([loudest](const PcmBuffer& block, double) {
        const float* left = block.floatChannel(0);
        float peak = loudest->load();
        for (std::uint32_t i = 0; i < block.frameLength(); ++i)
            peak = std::max(peak, std::abs(left[i]));
        loudest->store(peak);
    });

    ModelStatusFacts facts(statusFactsStudio(*model));
    StatusTab tab(facts,
                  {model->audioMixer(), model->streaming(), model->streamStore(),
                   model->wallClock(), app.clock},
                  nullptr);
    tab.resize(640, 720);
    tab.show();
    const auto feedRow = [&]() -> StatusRowView* {
        for (auto* row : tab.audioHealth()->rows())
            if (row->label()->text() == "Feed") return row;
        return nullptr;
    };
    const auto feedFigures = [&] { return feedRow() ? feedRow()->value()->text() : QString(); };
    const auto burst = [&](std::uint32_t frames) {
        feed.ingestPCMBuffer(test::makeBlock(frames, test::sine(440, 0.5)));
    };

    ASSERT_TRUE(
        test::processEventsUntil([&] { return feedFigures() == "0 ms buffer · 0 underruns"; }, 10))
        << feedFigures().toStdString();
    EXPECT_EQ(feedRow()->dot()->color(), themeColor(ThemeColor::green));
    burst(20480);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return feedFigures() == "0 ms buffer · 2 underruns · 2 drift trims"; }, 10))
        << feedFigures().toStdString();
    EXPECT_EQ(feedRow()->dot()->color(), themeColor(ThemeColor::orange));
    EXPECT_EQ(feedRow()->value()->palette().color(QPalette::WindowText),
              themeColor(ThemeColor::orange));
    EXPECT_GT(loudest->load(), 0.3f);

    const auto streams = playbackStreams();
    ASSERT_EQ(streams.size(), 2u) << server.pactl("list sink-inputs");
    const int rebuilds = mixer.rebuildCount();
    QTest::mouseClick(tab.audioHealth()->restartButton(), Qt::LeftButton);
    EXPECT_EQ(mixer.rebuildCount(), rebuilds + 1);
    EXPECT_TRUE(mixer.isPlayingOnDevice());
    EXPECT_FALSE(mixer.isRunningOnInternalClock());
    EXPECT_TRUE(test::processEventsUntil(
        [&] {
            const auto now = playbackStreams();
            return now.size() == 2 && std::none_of(now.begin(), now.end(), [&](int stream) {
                       return std::find(streams.begin(), streams.end(), stream) != streams.end();
                   });
        },
        10))
        << server.pactl("list sink-inputs");
    ASSERT_TRUE(
        test::processEventsUntil([&] { return feedFigures() == "0 ms buffer · 0 underruns"; }, 10))
        << feedFigures().toStdString();
    EXPECT_EQ(feedRow()->dot()->color(), themeColor(ThemeColor::green));

    // The new streams play: a burst reaches the program's sinks and runs dry on both again.
    loudest->store(0);
    burst(9600);
    EXPECT_TRUE(test::processEventsUntil([&] { return loudest->load() > 0.3f; }, 10));
    EXPECT_TRUE(
        test::processEventsUntil([&] { return feedFigures() == "0 ms buffer · 2 underruns"; }, 10))
        << feedFigures().toStdString();
    mixer.sinks().setProgramAudioSink(nullptr);
}

}  // namespace
}  // namespace qm
