/*
 * Tests the recording controller's settings, its idle state and its refusals by calling it
 * directly and reading what comes back through signals, stored settings and the callbacks it was
 * given. The fixture owns the recorders, mixer, compositor and clocks, and each controller that
 * `make()` builds works on those same objects. A second controller therefore acts as the next
 * start of the program: it finds what the first one stored, but has to be told to restore it. The
 * callbacks append to plain lists that the tests compare.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../audio/FakeAudioSystem.h"
#include "GuiApplication.h"
#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "app/ModelSettings.h"
#include "app/RecordingController.h"
#include "app/StatusStats.h"
#include "audio/AudioMixerEngine.h"
#include "audio/MixClock.h"
#include "base/ReferenceDate.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "outputs/MultiTrackAudioRecorder.h"
#include "outputs/MultiTrackVideoRecorder.h"
#include "outputs/ProgramRecorder.h"
#include "platform/gpu/GpuContext.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "scene/BaseSource.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// One recording controller over real recorders and a mixer on a fake sound server, nothing else
// of the studio.
class RecordingControllerTest : public ::testing::Test {
  protected:
    RecordingControllerTest() { test::ensureGuiApplication(); }

    // The callbacks capture the fixture, so a controller must not outlive it; the tests hold
    // theirs in local variables, which go before the fixture does. Calling this twice in one test
    // gives two controllers over the same settings and recorders.
    std::unique_ptr<RecordingController> make() {
        return std::make_unique<RecordingController>(
            RecordingController::Recorders{program, isoAudio, isoVideo, mixer, compositor},
            RecordingController::Studio{
                [this]() -> const RecordingController::SourceList& { return sources; },
                [](const std::string& id) { return id; },
                [] { return std::string("presenter:ink"); }, [] { return false; },
                [this](const std::string& line) { log.push_back(line); },
                [this](const std::string& id, const std::string&, const fs::path&) {
                    clips.push_back(id);
                },
                [this](const fs::path& shown) { revealed.push_back(shown); }},
            RecordingController::Clocks{clock, wall, queue}, settings, stats,
            (data.path() / "Recordings").string());
    }

    test::ScopedDataDir data;
    ManualHostClock clock{1000};
    test::LockedManualMainQueue queue{clock};
    ManualWallClock wall{referenceDateNow()};
    Settings settings{data.path() / "preferences.json"};
    test::FakeAudioSystem audio;
    // Declared after the audio system, settings, queue and clock it is built from: members are
    // made in this order and destroyed in reverse, so the mixer goes before they do.
    AudioMixerEngine mixer{audio,
                           settings,
                           queue,
                           clock,
                           std::make_unique<ManualMixClock>(),
                           AudioMixerEngine::Options{false}};
    std::shared_ptr<CompositorEngine> compositor = std::make_shared<CompositorEngine>(
        GpuContext::shared(), clock, std::make_unique<ManualFrameClock>());
    std::shared_ptr<ProgramRecorder> program = std::make_shared<ProgramRecorder>(clock);
    std::shared_ptr<MultiTrackAudioRecorder> isoAudio = std::make_shared<MultiTrackAudioRecorder>();
    std::shared_ptr<MultiTrackVideoRecorder> isoVideo = std::make_shared<MultiTrackVideoRecorder>();
    std::vector<std::shared_ptr<BaseSource>> sources;
    StatusStats stats;
    std::vector<std::string> log;
    std::vector<std::string> clips;
    std::vector<fs::path> revealed;
};

TEST_F(RecordingControllerTest, SettingsAreWrittenAtOnceAnnouncedAndRestoredByTheNextStart) {
    auto recording = make();
    int announced = 0;
    QObject::connect(recording.get(), &RecordingController::settingsChanged, [&] { ++announced; });
    recording->setRecordQuality(RecordingQuality::proRes422);
    recording->toggleRecordVideoID("camera:a");
    recording->toggleRecordVideoID("camera:b");
    recording->toggleRecordVideoID("camera:a");
    const auto folder = data.path() / "Elsewhere";
    recording->setRecordingsFolderPath(folder.string());
    // One announcement for the quality, three for the video toggles and one for the folder. The
    // second toggle of "camera:a" takes it out again but still counts, so five calls give five
    // signals while just "camera:b" stays in the set.
    EXPECT_EQ(announced, 5);
    EXPECT_EQ(recording->recordingsFolderURL(), folder);

    EXPECT_EQ(storedRecordQuality(settings), RecordingQuality::proRes422);
    EXPECT_EQ(storedRecordVideoIDs(settings), (std::set<std::string>{"camera:b"}));
    auto next = make();
    // A new controller starts with its default quality even though ProRes is already stored; the
    // stored values arrive with `restoreRecordingSettings()`. Without this check, a constructor
    // that read the settings itself would pass unnoticed.
    EXPECT_EQ(next->recordQuality(), RecordingQuality::hevcHigh);
    next->restoreRecordingSettings();
    EXPECT_EQ(next->recordQuality(), RecordingQuality::proRes422);
    EXPECT_EQ(next->recordVideoIDs(), (std::set<std::string>{"camera:b"}));
}

TEST_F(RecordingControllerTest, IdleItNeitherPausesNorCountsAndArmedTracksFollowBothLists) {
    auto recording = make();
    int changed = 0;
    QObject::connect(recording.get(), &RecordingController::recordingStateChanged,
                     [&] { ++changed; });
    recording->togglePause();
    EXPECT_FALSE(recording->recordingPaused());
    // -1 means that nothing is being recorded, which keeps idle apart from a recording at second
    // 0.
    EXPECT_EQ(recording->recordingSeconds(clock.now()), -1);
    EXPECT_EQ(changed, 0);

    EXPECT_FALSE(recording->hasIsolatedTracksArmed());
    recording->toggleRecordVideoID("camera:a");
    EXPECT_TRUE(recording->hasIsolatedTracksArmed());
    // Empties the video list again, so the last expectation can be met just by the audio track.
    // That list is kept by the mixer, not by the controller, which has to look at both.
    recording->toggleRecordVideoID("camera:a");
    mixer.addSourceChannel("a1", "Mic", "mic", false, std::nullopt);
    mixer.setRecordAudioIDs({"a1"});
    EXPECT_TRUE(recording->hasIsolatedTracksArmed());
}

TEST_F(RecordingControllerTest, ABusyRecorderRefusesTheLoopAndTheRecordingWithItsReason) {
    auto recording = make();
    // Started on the recorder directly, behind the controller's back. The controller believes it
    // is idle, tries to start, and learns of the conflict from the recorder's error, whose text
    // ends up in the log line.
    ASSERT_TRUE(program->start(data.path() / "busy.mov", 30, RecordingQuality::hevcHigh, false,
                               1920, 1080));
    recording->captureLoop(3);
    EXPECT_FALSE(recording->isCapturingLoop());
    EXPECT_EQ(log.back(), "Could not start loop capture: A recording is already running.");
    recording->toggleRecording();
    EXPECT_FALSE(recording->isRecording());
    EXPECT_EQ(log.back(), "Could not start recording: A recording is already running.");
    // A refused start must not register a clip or reveal a file, since nothing was written for it.
    EXPECT_TRUE(clips.empty());
    EXPECT_TRUE(revealed.empty());
    // The test started this recording itself, so it also ends it; the controller never took it
    // over.
    program->stop(nullptr);
}

}  // namespace
}  // namespace qm
