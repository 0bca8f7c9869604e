/*
 * Drives a complete app model through recording, loop capture, replay, snapshots and screenshots,
 * and judges each by the log line, the flags and the files it leaves on disk. The fixture supplies
 * the clock, the main queue and the ports, so a test advances time by hand and feeds frames with
 * ticks. Stopping and saving finish on writer threads, and their results reach the model through
 * the main queue. A test therefore has to pump that queue until a flag or a log line changes
 * before it looks at the outcome. The first two tests need no model and check the plain text and
 * number helpers.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <limits>

#include "AppModelFixture.h"
#include "WaitUntil.h"
#include "app/MediaFolders.h"
#include "app/RecordingMessages.h"
#include "audio/AudioMixerEngine.h"
#include "outputs/MultiTrackAudioRecorder.h"
#include "outputs/MultiTrackVideoRecorder.h"
#include "outputs/ProgramRecorder.h"
#include "outputs/ReplayBuffer.h"
#include "render/CompositorEngine.h"
#include "scene/BaseSource.h"
#include "scene/SourcesStore.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::AppModelFixture;

using test::PictureSource;

// The text has two independent parts: a remark when there is no audio, and a track suffix that
// leaves out a kind whose count is zero. The noun does not follow the last number: 2 audio and 1
// video give "tracks", while a lone track of either kind gives "track".
TEST(RecordingMessages, StartLineNamesTheFolderTheAudioAndTheIsolatedTracks) {
    struct Case {
        bool audio;
        int audioTracks, videoTracks;
        std::string expected;
    };
    const std::vector<Case> cases{
        {false, 0, 0, "Recording to F/ (video only — select a Program output for audio)…"},
        {true, 0, 0, "Recording to F/…"},
        {true, 1, 0, "Recording to F/ + 1 audio isolated track…"},
        {true, 0, 1, "Recording to F/ + 1 video isolated track…"},
        {true, 2, 1, "Recording to F/ + 2 audio, 1 video isolated tracks…"},
        {false, 0, 3,
         "Recording to F/ (video only — select a Program output for audio) + 3 video isolated "
         "tracks…"},
    };
    for (const auto& c : cases) {
        // The trace puts the expected text into a failure, which tells the table rows apart.
        SCOPED_TRACE(c.expected);
        // The folder goes in as "F" without a slash; the message adds the "/" itself.
        EXPECT_EQ(recordingStartedMessage("F", c.audio, c.audioTracks, c.videoTracks), c.expected);
    }
}

// Converting a NaN or an out-of-range double to an integer is undefined behaviour in C++, so these
// inputs need an answer of their own before any cast.
TEST(RecordingMessages, WholeSecondsDropTheFractionAndSaturate) {
    using Limits = std::numeric_limits<long long>;
    EXPECT_EQ(wholeSeconds(7.9), 7);
    // Truncation goes toward zero: -0.5 gives 0, where rounding down would give -1.
    EXPECT_EQ(wholeSeconds(-0.5), 0);
    EXPECT_EQ(wholeSeconds(std::nan("")), 0);
    // 1e300 is far beyond a 64-bit integer, so the result sticks at the largest value instead of
    // wrapping; infinity ends at the same limit.
    EXPECT_EQ(wholeSeconds(1e300), Limits::max());
    EXPECT_EQ(wholeSeconds(-1e300), Limits::min());
    EXPECT_EQ(wholeSeconds(std::numeric_limits<double>::infinity()), Limits::max());
}

// GoogleTest builds a new fixture object for each test, so the log, the clock and the list of
// revealed paths do not carry over from one test to the next.
class OnAir : public ::testing::Test {
  protected:
    void SetUp() override {
        // The port is replaced before the model is built. Each reveal is noted here in call order,
        // which lets a test check both how often it happened and for which path.
        f.ports.revealInFileManager = [this](const fs::path& shown) { revealed.push_back(shown); };
        f.build();
        // The replay's first session is made on its queue; frames before it are dropped.
        f.model->replay().waitUntilEncoded();
    }
    AppModel& model() { return *f.model; }

    // Program output and two channels, both armed.
    void armTwoAudioChannels() {
        // The device has to be in the backend before the lookup by "spk" can find it, and the
        // channels are added before their IDs are armed.
        f.audio.backend.outputs = {AudioOutputDevice{1, "Speakers", "spk", 48000}};
        model().audioMixer().setProgramOutput(model().audioMixer().deviceWithUID("spk"));
        model().audioMixer().addSourceChannel("a1", "Host Mic", "mic", false, std::nullopt);
        model().audioMixer().addSourceChannel("a2", "Guest", "mic", false, std::nullopt);
        model().audioMixer().setRecordAudioIDs({"a1", "a2"});
    }
    void addSource(const std::string& id, const std::string& name,
                   SourceKind kind = SourceKind::still) {
        model().library().registerSource(std::make_shared<PictureSource>(id, name, kind));
        // Registration is not complete when the call returns: the ID stays among the starting ones
        // until queued work has run. A failed ASSERT here leaves just this helper, and the calling
        // test goes on.
        ASSERT_TRUE(test::waitUntil([&] {
            f.queue.runDue();
            return model().library().startingIDs().empty();
        }));
    }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) f.tick();
    }
    // Runs the main queue until `done`, bounded: completions arrive from writer threads, and an
    // encoder's flush on a loaded machine can take many seconds.
    template <class Predicate>
    bool runUntil(Predicate done) {
        // The queue is run before the predicate is asked, so the predicate sees the effects of
        // work already due. On timeout the result is false, which is why callers wrap the call in
        // ASSERT_TRUE.
        return test::waitUntil(
            [&] {
                f.queue.runDue();
                return done();
            },
            std::chrono::seconds(60));
    }
    // This waits for a stop but does not request one. Call it after toggleRecording(); with no
    // finish under way it returns true at once.
    bool finishStop() {
        return runUntil([&] { return !model().recording().isFinalizingRecording(); });
    }
    // Program shows one full-canvas layer of `sourceID`.
    void showOnProgram(const std::string& sourceID) {
        // Position and size are fractions of the canvas: a centre of 0.5, 0.5 with a size of 1, 1
        // covers it from edge to edge. The ID is not checked here, so a scene can name a source
        // that was not registered.
        MixerScene scene;
        LayerState layer(sourceID);
        layer.center = {0.5, 0.5};
        layer.size = {1, 1};
        scene.layers.push_back(layer);
        model().switcher().setScene(scene, false);
    }
    // Looks at the saved records and not at the library. The two can differ for a while: a
    // snapshot is in the library before its record is stored.
    bool storeHas(const std::string& id) {
        const auto& records = model().sourcesStore().saved();
        return std::any_of(records.begin(), records.end(),
                           [&](const auto& record) { return record.id == id; });
    }
    // Calling back() on an empty container is undefined, so an empty log is answered with an empty
    // string.
    std::string lastLog() {
        return model().messageLog().lines().empty() ? "" : model().messageLog().lines().back();
    }
    fs::path recordingsFolder() { return model().recording().recordingsFolderURL(); }

    AppModelFixture f;
    std::vector<fs::path> revealed;
};

TEST_F(OnAir, IsolatedTracksFollowTheArmedSourcesWithInkLastAndTheFinishIsRevealed) {
    armTwoAudioChannels();
    addSource("still:a", "Slides");
    addSource("still:b", "Camera Wide");
    // Three IDs are armed but two tracks result: "still:gone" has no source and is skipped, while
    // the ink gets a track without being registered by this test. "still:a" is registered but not
    // armed, so it gets no file.
    model().recording().setRecordVideoIDs({"still:b", "presenter:ink", "still:gone"});
    ASSERT_TRUE(model().audioRouting().hasProgramAudio());

    model().recording().toggleRecording();
    ASSERT_TRUE(model().recording().isRecording());
    // Zero means a recording that has just begun; the idle value, checked after the stop, is -1.
    EXPECT_EQ(model().stats().recordingSeconds(), 0);
    // A default-constructed directory_iterator is the end of the range, so this collects the whole
    // folder. One start must have made exactly one entry.
    const auto folders = std::vector<fs::directory_entry>(
        fs::directory_iterator(recordingsFolder()), fs::directory_iterator());
    ASSERT_EQ(folders.size(), 1u);
    const auto folder = folders.front().path();
    // rfind with start position 0 can match only at the beginning, which makes it a prefix test;
    // the same idiom returns in later tests.
    EXPECT_EQ(folder.filename().string().rfind("Quillmarrow-", 0), 0u);
    EXPECT_EQ(lastLog(), "Recording to " + folder.filename().string() +
                             "/ + 2 audio, 2 video isolated tracks…");
    const auto videoFiles = model().isoVideoRecorder().filePaths();
    ASSERT_EQ(videoFiles.size(), 2u);
    // The file is named after the source's display name, "Camera Wide", and not after its ID
    // "still:b", which serves as the map key.
    EXPECT_EQ(videoFiles.at("still:b").filename(), "video-Camera Wide.mov");
    EXPECT_EQ(videoFiles.at("presenter:ink").filename(), "video-Presenter Ink.mov");
    EXPECT_TRUE(model().isoAudioRecorder().isRecording());

    ticks(3);
    model().recording().toggleRecording();
    EXPECT_TRUE(model().recording().isRecording());  // until the files are finished
    // The isolated audio recorder reports stopped at once, while the model goes on reporting a
    // recording until the finish is complete. Code that reads these flags must not expect them to
    // change together.
    EXPECT_FALSE(model().isoAudioRecorder().isRecording());
    // A second press while finishing is ignored.
    model().recording().toggleRecording();
    ASSERT_TRUE(finishStop());
    EXPECT_FALSE(model().recording().isRecording());
    EXPECT_EQ(model().stats().recordingSeconds(), -1);
    EXPECT_EQ(lastLog(), "Recording saved: " + folder.filename().string());
    // Exactly two lines begin with "Recording": the start and the save. A further one would mean
    // that the extra press during finishing had started or stopped something.
    EXPECT_EQ(
        std::count_if(model().messageLog().lines().begin(), model().messageLog().lines().end(),
                      [](const auto& line) { return line.rfind("Recording", 0) == 0; }),
        2);
    // Comparing the complete list proves one reveal, of the recording's folder and not of the
    // movie inside it.
    EXPECT_EQ(revealed, std::vector<fs::path>{folder});
    EXPECT_TRUE(fs::file_size(folder / "program.mov") > 0);
    EXPECT_TRUE(fs::exists(folder / "video-Camera Wide.mov"));
}

// No output device is chosen here, so the recording still starts but without an audio track, and
// the log line says so.
TEST_F(OnAir, WithoutProgramOutputTheMovieIsVideoOnlyAndTwoStartsGetTwoFolders) {
    model().recording().toggleRecording();
    ASSERT_TRUE(model().recording().isRecording());
    EXPECT_FALSE(model().recorder().recordsAudio());
    EXPECT_NE(lastLog().find("/ (video only — select a Program output for audio)…"),
              std::string::npos);
    ticks(2);
    model().recording().toggleRecording();
    ASSERT_TRUE(finishStop());
    // Within the same second: a folder of its own.
    model().recording().toggleRecording();
    ASSERT_TRUE(model().recording().isRecording());
    ticks(2);
    model().recording().toggleRecording();
    ASSERT_TRUE(finishStop());
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(recordingsFolder()))
        names.insert(entry.path().filename().string());
    ASSERT_EQ(names.size(), 2u);
    // The set is sorted, and a name that is a prefix of another sorts first. The plain name is
    // therefore at begin() and the one with "-2" at rbegin(), two characters longer.
    EXPECT_EQ(names.begin()->size() + 2, names.rbegin()->size());  // "…" and "…-2"
}

// The folder is made before the program recorder is asked to start, so a refusal leaves it behind
// empty. The isolated recorders must stay idle, even though tracks are armed for both of them.
TEST_F(OnAir, ARefusingRecorderStartsNothingAndLeavesTheEmptyFolder) {
    armTwoAudioChannels();
    addSource("still:b", "Cam");
    model().recording().setRecordVideoIDs({"still:b"});
    const auto busyFile = f.data.path() / "busy.mov";
    // Starting the recorder directly goes past the model: the recorder is busy while the model's
    // own recording flag stays false, so the next toggle is taken as a start.
    ASSERT_TRUE(
        model().recorder().start(busyFile, 30, RecordingQuality::hevcHigh, false, 1920, 1080));
    model().recording().toggleRecording();
    EXPECT_FALSE(model().recording().isRecording());
    EXPECT_EQ(lastLog(), "Could not start recording: A recording is already running.");
    EXPECT_FALSE(model().isoAudioRecorder().isRecording());
    EXPECT_FALSE(model().isoVideoRecorder().isRecording());
    const auto folders = std::vector<fs::directory_entry>(
        fs::directory_iterator(recordingsFolder()), fs::directory_iterator());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::is_empty(folders.front().path()));
    // Ends the directly started movie; the model has no recording of its own that would stop it.
    model().recorder().stop(nullptr);
}

TEST_F(OnAir, AFailedFinishStillClearsTheFlags) {
    model().recording().toggleRecording();
    ASSERT_TRUE(model().recording().isRecording());
    // Pausing first makes the test cover both flags, since a failed finish must clear the pause as
    // well as the recording.
    model().recording().togglePause();
    ASSERT_TRUE(model().recording().recordingPaused());
    // The movie is gone from under the model: its stop finds nothing to finish.
    model().recorder().stop(nullptr);
    // The model still believes it is recording, so this press takes the stop path although the
    // recorder has already stopped.
    model().recording().toggleRecording();
    ASSERT_TRUE(finishStop());
    EXPECT_FALSE(model().recording().isRecording());
    EXPECT_FALSE(model().recording().recordingPaused());
    EXPECT_EQ(model().stats().recordingSeconds(), -1);
    EXPECT_EQ(lastLog(), "Recording failed to finalize.");
    EXPECT_TRUE(revealed.empty());
}

// Armed tracks block going into a pause but not coming out of one. If both directions were
// checked, arming a track while paused would leave the recording stuck.
TEST_F(OnAir, PauseIsRefusedWithArmedTracksButAResumeAlwaysRuns) {
    model().recording().togglePause();  // nothing records
    EXPECT_FALSE(model().recording().recordingPaused());

    model().audioMixer().addSourceChannel("a1", "Mic", "mic", false, std::nullopt);
    model().audioMixer().setRecordAudioIDs({"a1"});
    model().recording().toggleRecording();
    ASSERT_TRUE(model().recording().isRecording());
    model().recording().togglePause();
    EXPECT_FALSE(model().recording().recordingPaused());
    EXPECT_FALSE(model().recorder().isPaused());

    // With the last armed track removed, the same running recording can be paused; what counts is
    // the arming at the time of the press.
    model().audioMixer().setRecordAudioIDs({});
    f.clock.advance(4);
    model().recording().togglePause();
    ASSERT_TRUE(model().recording().recordingPaused());
    EXPECT_TRUE(model().recorder().isPaused());
    // The displayed seconds are refreshed by this call, so it has to follow a clock change before
    // the value is read.
    model().watchers().updateStatusStats();
    const int shown = model().stats().recordingSeconds();
    EXPECT_EQ(shown, 4);
    // A track armed during the pause must not hold the recording paused.
    model().recording().toggleRecordVideoID("still:any");
    // These 2.5 seconds fall wholly inside the pause: the display must stay at 4, and after the
    // resume they make up the complete paused total.
    f.clock.advance(2.5);
    model().watchers().updateStatusStats();
    EXPECT_EQ(model().stats().recordingSeconds(), shown);
    model().recording().togglePause();
    EXPECT_FALSE(model().recording().recordingPaused());
    EXPECT_FALSE(model().recorder().isPaused());
    EXPECT_DOUBLE_EQ(model().recording().recordPausedTotal(), 2.5);
    f.clock.advance(1);
    model().watchers().updateStatusStats();
    // 4 + 2.5 + 1 = 7.5 seconds have passed on the clock; less the 2.5 paused, 5 are shown.
    EXPECT_EQ(model().stats().recordingSeconds(), 5);

    model().recording().toggleRecording();
    ASSERT_TRUE(finishStop());
}

TEST_F(OnAir, LoopCaptureRunsItsSecondsAndJoinsTheShowAsTheNextLoop) {
    // The two clips decide the number of the new one: with two present, the capture becomes "Loop
    // 3".
    addSource("clip:a", "A", SourceKind::clip);
    addSource("clip:b", "B", SourceKind::clip);
    // The log drops the fraction and says 7s, but the capture runs the full 7.9 seconds, as the
    // two queue steps below show.
    model().recording().captureLoop(7.9);
    ASSERT_TRUE(model().recording().isCapturingLoop());
    EXPECT_EQ(lastLog(), "Capturing 7s loop…");
    // The count is taken after the capture's own line. One more line is then allowed, for the
    // refused recording; the second captureLoop must add none.
    const auto lines = model().messageLog().lines().size();
    model().recording().captureLoop(5);  // ignored while one runs
    // The program recorder is busy: a recording is refused and nothing starts.
    model().recording().toggleRecording();
    EXPECT_EQ(model().messageLog().lines().size(), lines + 1);
    EXPECT_EQ(lastLog(), "Could not start recording: A recording is already running.");
    EXPECT_FALSE(model().recording().isRecording());
    // In contrast to the test with a directly started recorder, not even an empty recording folder
    // may appear here.
    EXPECT_FALSE(fs::exists(recordingsFolder()) && !fs::is_empty(recordingsFolder()));

    ticks(3);
    // 7.8 seconds are still short of 7.9, so the recorder is running; the next 0.1 reaches the end
    // and stops it.
    f.queue.advance(7.8);
    EXPECT_TRUE(model().recorder().isRecording());
    f.queue.advance(0.1);
    EXPECT_FALSE(model().recorder().isRecording());
    // The recorder has stopped, but the capture flag stays set until the file is finished and its
    // completion has come through the main queue.
    ASSERT_TRUE(runUntil([&] { return !model().recording().isCapturingLoop(); }));
    EXPECT_EQ(lastLog(), "Loop saved to Media as “Loop 3”.");
    const auto& added = model().library().sources().back();
    EXPECT_EQ(added->displayName(), "Loop 3");
    // A clip's ID is "clip:" followed by its path, so cutting the prefix gives the file.
    const fs::path file = added->id().substr(std::string("clip:").size());
    EXPECT_EQ(file.parent_path(), clipsFolderURL());
    EXPECT_EQ(file.filename().string().rfind("loop-", 0), 0u);
    EXPECT_EQ(file.extension(), ".mov");
    const auto& records = model().sourcesStore().saved();
    const auto saved = std::find_if(records.begin(), records.end(),
                                    [&](const auto& record) { return record.id == added->id(); });
    // Appearing in the library is not enough: the loop must also have a saved record with the same
    // ID, the clip kind, its path and no trim.
    ASSERT_NE(saved, records.end());
    EXPECT_EQ(saved->kind, SavedSource::Kind::clip);
    EXPECT_EQ(saved->filePath, file.string());
    EXPECT_FALSE(saved->trimStart);
}

TEST_F(OnAir, LoopCaptureIsIgnoredWhileRecordingAndAFailedFinishIsReported) {
    model().recording().toggleRecording();
    // An ignored capture is silent, so the number of log lines must not change.
    const auto lines = model().messageLog().lines().size();
    model().recording().captureLoop(5);
    EXPECT_FALSE(model().recording().isCapturingLoop());
    EXPECT_EQ(model().messageLog().lines().size(), lines);
    ticks(2);
    model().recording().toggleRecording();
    ASSERT_TRUE(finishStop());

    model().recording().captureLoop(5);
    ASSERT_TRUE(model().recording().isCapturingLoop());
    // With the recorder stopped behind the model's back, the timer at 5 seconds finds nothing to
    // finish. The capture flag must still clear, or later captures would be ignored.
    model().recorder().stop(nullptr);
    f.queue.advance(5);
    ASSERT_TRUE(runUntil([&] { return !model().recording().isCapturingLoop(); }));
    EXPECT_EQ(lastLog(), "Loop capture failed.");
}

// Directory iteration has no defined order, hence the sort. A folder that does not exist makes the
// iterator throw, so callers pass one that is already there.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(OnAir, ReplayOffWritesNothingAndASaveBeforeTheFirstFrameFails) {
    const auto replays = appSupportSubfolder("Replays");
    model().settings().setReplayEnabled(false);
    model().captures().saveReplay();
    EXPECT_EQ(lastLog(), "Replay buffer is off — enable it in Settings → General.");
    EXPECT_TRUE(filesIn(replays).empty());

    model().settings().setReplayEnabled(true);
    // Switching the buffer on does not fill it. Without a tick it holds no frame, so the save is
    // accepted and then fails later.
    model().captures().saveReplay();
    EXPECT_EQ(lastLog(), "Saving replay…");
    EXPECT_TRUE(filesIn(replays).empty());  // no unfinished file under the replay's name
    ASSERT_TRUE(runUntil([&] { return lastLog() != "Saving replay…"; }));
    EXPECT_EQ(lastLog(), "Replay save failed (buffer may still be filling).");
    EXPECT_TRUE(filesIn(replays).empty());  // the reserved name is given back
}

// The second save either meets the first still writing (and fails, giving its name back) or
// comes after it; it never shares the first one's file.
TEST_F(OnAir, SavedReplaysJoinTheShowUnderNamesOfTheirOwn) {
    ticks(3);
    // Frames are encoded on the replay's own queue; without this wait the first save could find
    // the buffer still empty.
    model().replay().waitUntilEncoded();
    model().captures().saveReplay();
    model().captures().saveReplay();
    auto startsWith = [](const std::string& prefix) {
        return [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; };
    };
    const auto& log = model().messageLog().lines();
    // "Replay save" begins both the success and the failure line but not "Saving replay…", so a
    // count of 2 means that both requests have ended, whichever way.
    ASSERT_TRUE(runUntil(
        [&] { return std::count_if(log.begin(), log.end(), startsWith("Replay save")) == 2; }));
    std::vector<std::string> savedLines;
    std::copy_if(log.begin(), log.end(), std::back_inserter(savedLines),
                 startsWith("Replay saved: "));
    ASSERT_GE(savedLines.size(), 1u);
    // Each request ends in exactly one line: one saved replay requires one failure, two require
    // none.
    EXPECT_EQ(
        std::count(log.begin(), log.end(), "Replay save failed (buffer may still be filling)."),
        2 - int(savedLines.size()));
    const auto files = filesIn(appSupportSubfolder("Replays"));
    // As many files as successes means that a failed save leaves no file under the name it had
    // reserved.
    ASSERT_EQ(files.size(), savedLines.size());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        EXPECT_NE(std::find(savedLines.begin(), savedLines.end(),
                            "Replay saved: " + file.filename().string()),
                  savedLines.end());
        EXPECT_EQ(file.filename().string().rfind("Replay ", 0), 0u);
        EXPECT_GT(fs::file_size(file), 0u);
        EXPECT_TRUE(model().library().sourceWithID("clip:" + file.string()));
    }
}

TEST_F(OnAir, ReplayDurationKeepsTheBufferAndSwitchingOffAndOnEmptiesIt) {
    ticks(3);
    model().replay().waitUntilEncoded();
    // The number of encoded frames is measured and not assumed to equal the ticks; the test needs
    // just a count above zero to compare with.
    const auto held = model().replay().contents().video.size();
    ASSERT_GT(held, 0u);
    model().settings().setReplayDuration(30);
    model().replay().waitUntilEncoded();
    EXPECT_EQ(model().replay().contents().video.size(), held);
    // Off and on again must drop the held frames, unlike the change of duration. The wait that
    // follows lets the replay's queue catch up before the contents are read.
    model().settings().setReplayEnabled(false);
    model().settings().setReplayEnabled(true);
    model().replay().waitUntilEncoded();
    EXPECT_TRUE(model().replay().contents().video.empty());
}

// No frame has been ticked, so each request must end at once with its own text and write no file
// into the snapshots folder.
TEST_F(OnAir, NothingRenderedGivesTheEmptyTexts) {
    model().captures().snapshot(ProgramCaptures::Monitor::program);
    EXPECT_EQ(lastLog(), "Nothing to snapshot — the Program is empty.");
    model().captures().snapshot(ProgramCaptures::Monitor::preview);
    EXPECT_EQ(lastLog(), "Nothing to snapshot — the Preview is empty.");
    model().captures().screenshot();
    EXPECT_EQ(lastLog(), "Nothing to screenshot — the Program is empty.");
    EXPECT_TRUE(filesIn(snapshotsFolderURL()).empty());
}

TEST_F(OnAir, ASnapshotIsAStillAtOnceAndItsRecordFollowsTheFile) {
    // Three sources are present beforehand, so the first snapshot is named "Snapshot 4" and the
    // next one "Snapshot 5".
    addSource("still:red", "Red");
    addSource("shape:1", "Shape");
    addSource("text:1", "Text");
    showOnProgram("still:red");
    model().switcher().setStudioMode(false);  // Preview is rendered only while it is edited
    ticks(1);
    model().captures().snapshot(ProgramCaptures::Monitor::program);
    // At once, or as soon as the GPU has finished the frame: the interface never waits for it.
    ASSERT_TRUE(runUntil([&] { return lastLog() == "Snapshot saved as “Snapshot 4”."; }));
    const auto& added = model().library().sources().back();
    EXPECT_EQ(added->displayName(), "Snapshot 4");
    const fs::path file = added->id().substr(std::string("image:").size());
    EXPECT_EQ(file.parent_path(), snapshotsFolderURL());
    EXPECT_FALSE(storeHas(added->id()));  // only once the file is written
    ASSERT_TRUE(runUntil([&] { return storeHas(added->id()); }));
    const QImage written(QString::fromStdString(file.string()));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(1920, 1080));
    // The middle of the 1920 by 1080 image must be pure red, which shows that the layer on Program
    // really reached the file.
    EXPECT_EQ(written.pixelColor(960, 540), QColor(255, 0, 0));

    // Preview is drawn only for its monitors (none here), but a snapshot of it is full size.
    ASSERT_TRUE(model().engine().hasLayers(EngineCanvas::preview));
    // Here the request comes before the tick, the reverse of the Program case: the frame that
    // follows has to draw the Preview for it.
    model().captures().snapshot(ProgramCaptures::Monitor::preview);
    ticks(1);
    ASSERT_TRUE(runUntil([&] { return lastLog() == "Snapshot saved as “Snapshot 5”."; }));
    const fs::path previewFile =
        model().library().sources().back()->id().substr(std::string("image:").size());
    // The record is stored once the file has been written, so waiting for it keeps the test from
    // opening a half-written image.
    ASSERT_TRUE(runUntil([&] { return storeHas(model().library().sources().back()->id()); }));
    EXPECT_EQ(QImage(QString::fromStdString(previewFile.string())).size(), QSize(1920, 1080));
}

TEST_F(OnAir, ScreenshotsInOneSecondGetTwoFilesAndAnUnwritableSettingFallsBack) {
    // No source has this ID, yet the scene does have a layer, so the screenshot is not turned away
    // as empty.
    showOnProgram("still:none");
    ticks(1);
    // On Linux /proc belongs to the kernel and takes no new folders, not even from root, so the
    // setting fails whichever user runs the test.
    model().recording().setRecordingsFolderPath("/proc/qm-not-writable");
    model().captures().screenshot();
    model().captures().screenshot();
    ASSERT_TRUE(runUntil([&] {
        return std::count_if(
                   model().messageLog().lines().begin(), model().messageLog().lines().end(),
                   [](const auto& line) { return line.rfind("Screenshot saved: ", 0) == 0; }) == 2;
    }));
    // The two files must turn up in the fixture's own media folder instead, under separate names,
    // and both must decode as images.
    const auto files = filesIn(f.data.path() / "media");
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        EXPECT_EQ(file.filename().string().rfind("Quillmarrow-shot-", 0), 0u);
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull());
    }
}

}  // namespace
}  // namespace qm
