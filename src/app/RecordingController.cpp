/*
 * Starts, pauses and stops recordings, captures short loops and stores the recording settings. A
 * recording runs the program recorder and, for armed tracks, an audio and a video recorder writing
 * into the same new folder. Stopping is asynchronous: the program and isolated video completions
 * meet in RecordingStopJoin, and finishRecording then resets the state on the main queue. A loop
 * capture borrows the same program recorder, passing through captureLoop, endLoopCapture and
 * finishLoopCapture, so isRecording_ and isCapturingLoop_ keep the two apart and are cleared only
 * once the files are done.
 */
#include "app/RecordingController.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/LocalTime.h"
#include "app/MediaFolders.h"
#include "app/ModelSettings.h"
#include "app/RecordingMessages.h"
#include "app/StatusStats.h"
#include "audio/AudioMixerEngine.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "base/Uuid.h"
#include "outputs/MultiTrackAudioRecorder.h"
#include "outputs/MultiTrackVideoRecorder.h"
#include "outputs/ProgramRecorder.h"
#include "outputs/RecordingNames.h"
#include "outputs/UniquePath.h"
#include "render/CompositorEngine.h"
#include "scene/BaseSource.h"

namespace qm {

namespace fs = std::filesystem;

namespace {
constexpr std::int32_t kRecordFrameRate = 30;
constexpr const char* kInkTrackName = "Presenter Ink";

// Waits for the program movie and the isolated movies to finish; the last of the two to arrive
// learns the program movie's outcome.
class RecordingStopJoin {
  public:
    using Outcome = std::optional<fs::path>;
    // Returns the program outcome when this was the last arrival.
    std::optional<Outcome> arrive(std::optional<Outcome> programOutcome) {
        std::lock_guard guard(lock_);
        // The outer optional says whether the program movie is the one arriving, the inner one
        // whether it succeeded. A failed program movie is thus a set outer value around an empty
        // path.
        if (programOutcome) outcome_ = *programOutcome;
        // If the failed program movie comes first, pending_ drops from 2 to 1 and nullopt is
        // returned; the isolated movies then bring it to 0 and get a set value holding an empty
        // outcome, so the stop still completes.
        return --pending_ == 0 ? std::optional<Outcome>(outcome_) : std::nullopt;
    }

  private:
    std::mutex lock_;
    int pending_ = 2;  // guarded by lock_
    Outcome outcome_;  // guarded by lock_
};
}  // namespace

RecordingController::RecordingController(Recorders recorders, Studio studio, Clocks clocks,
                                         Settings& settings, StatusStats& stats,
                                         std::string recordingsFolderPath)
    : recorders_(std::move(recorders)),
      studio_(std::move(studio)),
      clocks_(clocks),
      settings_(settings),
      stats_(stats),
      recordingsFolderPath_(std::move(recordingsFolderPath)) {}

RecordingController::~RecordingController() = default;

bool RecordingController::hasIsolatedTracksArmed() const {
    return recorders_.mixer.recordAllAudio() || !recorders_.mixer.recordAudioIDs().empty() ||
           !recordVideoIDs_.empty();
}

int RecordingController::recordingSeconds(double now) const {
    if (!isRecording_) return -1;
    // A pause still running is passed separately, because recordPausedTotal_ takes it in only at
    // resume.
    return status_figures::recordingSeconds(now, recordStart_, recordPausedTotal_,
                                            recordPauseBegan_);
}

void RecordingController::setRecordQuality(RecordingQuality quality) {
    recordQuality_ = quality;
    settings_.setString(settings_key::recordQuality, rawValue(quality));
    emit settingsChanged();
}

void RecordingController::setRecordVideoIDs(std::set<std::string> ids) {
    recordVideoIDs_ = std::move(ids);
    settings_.setStringArray(settings_key::recordVideoIDs,
                             {recordVideoIDs_.begin(), recordVideoIDs_.end()});
    emit settingsChanged();
}

void RecordingController::toggleRecordVideoID(const std::string& id) {
    auto ids = recordVideoIDs_;
    // erase returns 0 when the ID was not armed, and only then is it inserted. Working on a copy
    // leaves the storing and the signal to setRecordVideoIDs.
    if (!ids.erase(id)) ids.insert(id);
    setRecordVideoIDs(std::move(ids));
}

void RecordingController::setRecordingsFolderPath(std::string path) {
    recordingsFolderPath_ = std::move(path);
    settings_.setString(settings_key::recordingsFolder, recordingsFolderPath_);
    emit settingsChanged();
}

fs::path RecordingController::recordingsFolderURL() const {
    return recordingsFolder(recordingsFolderPath_);
}

void RecordingController::restoreRecordingSettings() {
    if (const auto quality = storedRecordQuality(settings_)) setRecordQuality(*quality);
    if (auto ids = storedRecordVideoIDs(settings_)) setRecordVideoIDs(std::move(*ids));
}

std::vector<std::pair<std::string, std::string>> RecordingController::isolatedVideoTracks() const {
    std::vector<std::pair<std::string, std::string>> tracks;
    const std::string inkID = studio_.inkSourceID();
    // Tracks follow the order of the studio's sources, not of the set, and an armed ID with no
    // matching source gives no track. Ink is held back to go last under its fixed name.
    for (const auto& source : studio_.sources()) {
        const auto& id = source->id();
        if (id != inkID && recordVideoIDs_.count(id))
            tracks.emplace_back(id, studio_.displayName(id));
    }
    if (recordVideoIDs_.count(inkID)) tracks.emplace_back(inkID, kInkTrackName);
    return tracks;
}

void RecordingController::toggleRecording() {
    // A second press while the stop is finishing would report a false failure.
    if (isFinalizingRecording_) return;
    if (isRecording_)
        stopRecording();
    else
        startRecording();
}

void RecordingController::startRecording() {
    // The loop capture holds the one program recorder.
    if (isCapturingLoop_) {
        studio_.log("Could not start recording: " + RecorderError::busy().message);
        return;
    }
    // No state of the controller changes until the program recorder has started, so both early
    // returns below leave it idle and ready for another try.
    const auto folder = createUniqueDirectory(recordingsFolderURL(),
                                              recordingFolderName(localDateTime(clocks_.wall)));
    if (!folder) {
        studio_.log("Could not start recording: " + folder.error());
        return;
    }
    const bool withAudio = studio_.hasProgramAudio();
    const auto [width, height] = recorders_.compositor->canvasSize();
    if (auto started = recorders_.program->start(*folder / "program.mov", kRecordFrameRate,
                                                 recordQuality_, withAudio, width, height);
        !started) {
        studio_.log("Could not start recording: " + started.error().message);
        return;
    }
    currentRecordingFolder_ = *folder;
    auto& mixer = recorders_.mixer;
    if (withAudio) {
        // The sink shares ownership of the recorder but holds the clock by reference, so the clock
        // must outlive it. A block without a finite time is stamped with the host clock's present
        // time.
        mixer.sinks().setProgramAudioSink([recorder = recorders_.program, &clock = clocks_.host](
                                              const PcmBuffer& block, double time) {
            recorder->appendAudio(block, std::isfinite(time) ? time : clock.now());
        });
    }

    const auto audioTracks = mixer.recordChannelList();
    if (!audioTracks.empty()) {
        // Started before the taps are set, so that no tapped block reaches the recorder ahead of
        // its start.
        recorders_.isoAudio->start(*folder, audioTracks, clocks_.host.now());
        std::vector<std::string> ids;
        for (const auto& track : audioTracks) ids.push_back(track.first);
        mixer.setRecordTaps(
            ids, [iso = recorders_.isoAudio](const std::string& id, const PcmBuffer& block,
                                             double time) { iso->appendAudio(id, block, time); });
    }
    const auto videoTracks = isolatedVideoTracks();
    if (!videoTracks.empty()) {
        // Frames are fetched by ID through a weak reference, so the callback does not keep the
        // compositor alive; once that is gone it returns an empty frame.
        recorders_.isoVideo->start(
            *folder, videoTracks, kRecordFrameRate, recordQuality_,
            [engine =
                 std::weak_ptr<CompositorEngine>(recorders_.compositor)](const std::string& id) {
                const auto compositor = engine.lock();
                return compositor ? compositor->latestFrame(id) : PixelBufferRef();
            });
    }

    // Elapsed time counts from here, after the recorders' start calls. The pause figures of the
    // previous recording must be wiped too, or they would be taken off this one.
    recordStart_ = clocks_.host.now();
    stats_.setRecordingSeconds(0);
    recordingPaused_ = false;
    recordPausedTotal_ = 0;
    recordPauseBegan_.reset();
    isRecording_ = true;
    studio_.log(recordingStartedMessage(folder->filename().string(), withAudio,
                                        int(audioTracks.size()), int(videoTracks.size())));
    emit recordingStateChanged();
}

void RecordingController::stopRecording() {
    // isRecording_ stays true until finishRecording, so captureLoop keeps refusing meanwhile,
    // while this flag makes toggleRecording ignore further presses.
    isFinalizingRecording_ = true;
    // The taps come off before the recorder they feed is stopped.
    recorders_.mixer.clearRecordTaps();
    recorders_.isoAudio->stop();
    // A copy is needed: finishRecording resets currentRecordingFolder_ before it reads its folder
    // argument.
    const auto folder = currentRecordingFolder_;
    auto join = std::make_shared<RecordingStopJoin>();
    // The queue is captured on its own so that a completion arriving after the controller is gone
    // can post without touching `this`; the guard then drops the call.
    auto finish = [this, alive = lifetime_.token(), folder,
                   &mainQueue = clocks_.mainQueue](std::optional<fs::path> programFile) {
        mainQueue.post(
            alive.guard([this, folder, programFile] { finishRecording(programFile, folder); }));
    };
    // Called even when no isolated video was started, because the join waits for two arrivals and
    // would otherwise never report the end.
    recorders_.isoVideo->stop([join, finish](std::vector<fs::path>) {
        if (const auto outcome = join->arrive(std::nullopt)) finish(*outcome);
    });
    recorders_.program->stop([join, finish](std::optional<fs::path> programFile) {
        if (const auto outcome = join->arrive(programFile)) finish(*outcome);
    });
    emit recordingStateChanged();
}

void RecordingController::finishRecording(const std::optional<fs::path>& programFile,
                                          const std::optional<fs::path>& folder) {
    recorders_.mixer.sinks().setProgramAudioSink(nullptr);
    isRecording_ = false;
    recordingPaused_ = false;
    isFinalizingRecording_ = false;
    stats_.setRecordingSeconds(-1);
    currentRecordingFolder_.reset();
    // The state is reset and announced before the outcome is looked at, so a failed movie also
    // leaves the controller ready for the next recording.
    emit recordingStateChanged();
    if (!programFile) {
        studio_.log("Recording failed to finalize.");
        return;
    }
    const fs::path shown = folder ? *folder : *programFile;
    studio_.log("Recording saved: " + shown.filename().string());
    // This studio callback may be left empty; the others are called without a check and must be
    // set.
    if (studio_.revealInFileManager) studio_.revealInFileManager(shown);
}

void RecordingController::togglePause() {
    if (!isRecording_) return;
    // Armed tracks only forbid a pause: a resume must always be possible.
    if (!recordingPaused_ && hasIsolatedTracksArmed()) return;
    recordingPaused_ = !recordingPaused_;
    recorders_.program->setPaused(recordingPaused_);
    const double now = clocks_.host.now();
    if (recordingPaused_) {
        recordPauseBegan_ = now;
    } else if (recordPauseBegan_) {
        // Pausing at 100 s and resuming at 130 s adds 30 to the total; during the pause only
        // recordPauseBegan_ tells of it.
        recordPausedTotal_ += now - *recordPauseBegan_;
        recordPauseBegan_.reset();
    }
    emit recordingStateChanged();
}

void RecordingController::captureLoop(double seconds) {
    if (isRecording_ || isCapturingLoop_) return;
    const auto file =
        appSupportSubfolder("Clips") / ("loop-" + Uuid::generate().toString() + ".mov");
    const auto [width, height] = recorders_.compositor->canvasSize();
    if (auto started = recorders_.program->start(file, kRecordFrameRate, RecordingQuality::hevcHigh,
                                                 false, width, height);
        !started) {
        studio_.log("Could not start loop capture: " + started.error().message);
        return;
    }
    isCapturingLoop_ = true;
    studio_.log("Capturing " + std::to_string(wholeSeconds(seconds)) + "s loop…");
    emit recordingStateChanged();
    auto end = lifetime_.guard([this] { endLoopCapture(); });
    // Zero, a negative length and NaN all fail this test, so the end is posted without a delay
    // rather than called directly.
    if (seconds > 0)
        clocks_.mainQueue.postAfter(seconds, std::move(end));
    else
        clocks_.mainQueue.post(std::move(end));
}

void RecordingController::endLoopCapture() {
    // isCapturingLoop_ stays set until the completion has come back, since the program recorder is
    // in use up to then.
    recorders_.program->stop([this, alive = lifetime_.token(),
                              &mainQueue = clocks_.mainQueue](std::optional<fs::path> file) {
        mainQueue.post(alive.guard([this, file] { finishLoopCapture(file); }));
    });
}

void RecordingController::finishLoopCapture(const std::optional<fs::path>& file) {
    isCapturingLoop_ = false;
    emit recordingStateChanged();
    if (!file) {
        studio_.log("Loop capture failed.");
        return;
    }
    const auto& sources = studio_.sources();
    const auto clips = std::count_if(sources.begin(), sources.end(), [](const auto& source) {
        return source->kind() == SourceKind::clip;
    });
    // All clips count, not just loops: with two clips in the show this one becomes “Loop 3”.
    const std::string name = "Loop " + std::to_string(clips + 1);
    // The id is built from the file path with its generated UUID, so it does not depend on the
    // number in the name.
    studio_.registerClip("clip:" + file->string(), name, *file);
    studio_.log("Loop saved to Media as “" + name + "”.");
}

}  // namespace qm
