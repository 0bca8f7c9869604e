/*
 * Records Program to a movie in a folder of its own, with optional isolated audio and video tracks
 * beside it, and captures short loops that become clips. Both uses share one program recorder, so
 * the flags for recording and loop capture shut each other out. Starting opens the outputs first
 * and sets the state last; stopping is asynchronous, and the state is cleared only when the
 * program and isolated movies have both reported. Results come back through the main queue, where
 * the model's state is changed.
 */
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/AppModel.h"
#include "app/RecordingMessages.h"
#include "audio/AudioMixerEngine.h"
#include "base/ReferenceDate.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "control/presenter/AnnotationSource.h"
#include "outputs/MultiTrackAudioRecorder.h"
#include "outputs/MultiTrackVideoRecorder.h"
#include "outputs/ProgramRecorder.h"
#include "outputs/RecordingNames.h"
#include "outputs/UniquePath.h"
#include "render/CompositorEngine.h"
#include "scene/BaseSource.h"
#include "scene/SourcesStore.h"
#include "sources/LoopingVideoSource.h"

// Recording Program to disk with isolated tracks, its pause, and loop capture.

namespace qm {

namespace fs = std::filesystem;

namespace {
// Used for the program movie, the isolated movies and loop captures alike.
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
        // The two levels of optional differ: an empty argument means "the isolated movies are
        // done", while a set one holding no path means the program movie failed.
        if (programOutcome) outcome_ = *programOutcome;
        // If the isolated movies arrive first, pending_ goes from 2 to 1 and the caller gets
        // nothing; the program movie then takes it to 0 and gets the outcome. In the other order
        // the stored outcome goes to the isolated movies' callback.
        return --pending_ == 0 ? std::optional<Outcome>(outcome_) : std::nullopt;
    }

  private:
    std::mutex lock_;
    int pending_ = 2;  // guarded by lock_
    Outcome outcome_;  // guarded by lock_
};
}  // namespace

// togglePause refuses to begin a pause while this is true.
bool AppModel::hasIsolatedTracksArmed() const {
    return audioMixer_->recordAllAudio() || !audioMixer_->recordAudioIDs().empty() ||
           !recordVideoIDs_.empty();
}

void AppModel::setRecordingsFolderPath(std::string path) {
    prefs_.recordingsFolderPath = std::move(path);
    env_.settings.setString(settings_key::recordingsFolder, prefs_.recordingsFolderPath);
    emit settingsChanged();
}

QDateTime AppModel::localNow() const {
    // The wall clock counts from the reference date, so the offset moves it to the Unix epoch.
    // Rounding keeps the nearest millisecond: 1000.2346 s becomes 1000235, where a plain cast
    // would give 1000234.
    const double unixSeconds = env_.wallClock.now() + kReferenceDateUnixOffset;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(unixSeconds * 1000)));
}

std::vector<std::pair<std::string, std::string>> AppModel::isolatedVideoTracks() const {
    std::vector<std::pair<std::string, std::string>> tracks;
    const std::string& inkID = presenterInk_->id();
    for (const auto& source : sources_) {
        const auto& id = source->id();
        // The ink is left out of the loop and added after it, so it appears once, last, and under
        // its fixed track name.
        if (id != inkID && recordVideoIDs_.count(id))
            tracks.emplace_back(id, displayNameForSource(id));
    }
    if (recordVideoIDs_.count(inkID)) tracks.emplace_back(inkID, kInkTrackName);
    return tracks;
}

void AppModel::toggleRecording() {
    // A second press while the stop is finishing would report a false failure.
    if (isFinalizingRecording_) return;
    if (isRecording_)
        stopRecording();
    else
        startRecording();
}

void AppModel::startRecording() {
    // The loop capture holds the one program recorder.
    if (isCapturingLoop_) {
        appendLog("Could not start recording: " + RecorderError::busy().message);
        return;
    }
    const auto folder =
        createUniqueDirectory(recordingsFolderURL(), recordingFolderName(localNow()));
    if (!folder) {
        appendLog("Could not start recording: " + folder.error());
        return;
    }
    // Read once, so the movie's audio track, the sink below and the log message agree for the
    // whole recording.
    const bool withAudio = hasProgramAudio();
    const auto [width, height] = engine_->canvasSize();
    if (auto started = recorder_->start(*folder / "program.mov", kRecordFrameRate, recordQuality_,
                                        withAudio, width, height);
        !started) {
        appendLog("Could not start recording: " + started.error().message);
        return;
    }
    currentRecordingFolder_ = *folder;
    if (withAudio) {
        audioMixer_->sinks().setProgramAudioSink(
            [recorder = recorder_, &clock = env_.hostClock](const PcmBuffer& block, double time) {
                // A block without a finite time is stamped with the host clock, so the recorder is
                // not handed NaN or infinity.
                recorder->appendAudio(block, std::isfinite(time) ? time : clock.now());
            });
    }

    const auto audioTracks = audioMixer_->recordChannelList();
    if (!audioTracks.empty()) {
        // The recorder is started before the taps are set, so the first tapped block finds it
        // running.
        isoAudioRecorder_->start(*folder, audioTracks, env_.hostClock.now());
        std::vector<std::string> ids;
        for (const auto& track : audioTracks) ids.push_back(track.first);
        audioMixer_->setRecordTaps(
            ids, [iso = isoAudioRecorder_](const std::string& id, const PcmBuffer& block,
                                           double time) { iso->appendAudio(id, block, time); });
    }
    const auto videoTracks = isolatedVideoTracks();
    if (!videoTracks.empty()) {
        isoVideoRecorder_->start(
            *folder, videoTracks, kRecordFrameRate, recordQuality_,
            [engine = std::weak_ptr<CompositorEngine>(engine_)](const std::string& id) {
                // The weak pointer keeps the frame callback from holding the compositor alive;
                // once that is gone the callback returns an empty buffer.
                const auto compositor = engine.lock();
                return compositor ? compositor->latestFrame(id) : PixelBufferRef();
            });
    }

    // From here the outputs are running. The failures above return before this point, leaving
    // isRecording_ false and the pause bookkeeping untouched.
    recordStart_ = env_.hostClock.now();
    stats_.setRecordingSeconds(0);
    recordingPaused_ = false;
    recordPausedTotal_ = 0;
    recordPauseBegan_.reset();
    isRecording_ = true;
    appendLog(recordingStartedMessage(folder->filename().string(), withAudio,
                                      int(audioTracks.size()), int(videoTracks.size())));
    emit recordingStateChanged();
}

void AppModel::stopRecording() {
    // Set first, so toggleRecording ignores further presses. isRecording_ stays true until
    // finishRecording, which also keeps captureLoop away from the recorder while it finishes.
    isFinalizingRecording_ = true;
    // The taps go before the recorder they feed is stopped, so that blocks are no longer sent its
    // way.
    audioMixer_->clearRecordTaps();
    isoAudioRecorder_->stop();
    const auto folder = currentRecordingFolder_;
    auto join = std::make_shared<RecordingStopJoin>();
    // Whichever movie finishes last calls this. It posts to the main queue because finishRecording
    // changes model state and emits signals, and the lifetime token guards the posted call against
    // a model that has gone.
    auto finish = [this, alive = lifetime_.token(), folder,
                   &mainQueue = env_.mainQueue](std::optional<fs::path> programFile) {
        mainQueue.post(
            alive.guard([this, folder, programFile] { finishRecording(programFile, folder); }));
    };
    isoVideoRecorder_->stop([join, finish](std::vector<fs::path>) {
        if (const auto outcome = join->arrive(std::nullopt)) finish(*outcome);
    });
    recorder_->stop([join, finish](std::optional<fs::path> programFile) {
        // A missing file still counts as a delivered outcome here: it is wrapped, not taken for
        // the empty argument used above.
        if (const auto outcome = join->arrive(programFile)) finish(*outcome);
    });
    emit recordingStateChanged();
}

void AppModel::finishRecording(const std::optional<fs::path>& programFile,
                               const std::optional<fs::path>& folder) {
    // The sink set in startRecording is released only now, after both movies have finished.
    audioMixer_->sinks().setProgramAudioSink(nullptr);
    isRecording_ = false;
    recordingPaused_ = false;
    isFinalizingRecording_ = false;
    // A start writes 0, so -1 stays distinct from a recording that has just begun.
    stats_.setRecordingSeconds(-1);
    currentRecordingFolder_.reset();
    // The state is reset and announced before the outcome is looked at, so a failed recording also
    // leaves the model ready for a new one.
    emit recordingStateChanged();
    if (!programFile) {
        appendLog("Recording failed to finalize.");
        return;
    }
    const fs::path shown = folder ? *folder : *programFile;
    appendLog("Recording saved: " + shown.filename().string());
    if (env_.ports.revealInFileManager) env_.ports.revealInFileManager(shown);
}

void AppModel::togglePause() {
    if (!isRecording_) return;
    // Armed tracks only forbid a pause: a resume must always be possible.
    if (!recordingPaused_ && hasIsolatedTracksArmed()) return;
    recordingPaused_ = !recordingPaused_;
    recorder_->setPaused(recordingPaused_);
    const double now = env_.hostClock.now();
    if (recordingPaused_) {
        recordPauseBegan_ = now;
    } else if (recordPauseBegan_) {
        // Adds up finished pauses only: paused at 100 s and resumed at 130 s adds 30, and a second
        // pause from 200 to 210 brings the total to 40.
        recordPausedTotal_ += now - *recordPauseBegan_;
        recordPauseBegan_.reset();
    }
    emit recordingStateChanged();
}

void AppModel::captureLoop(double seconds) {
    // Both uses need the one program recorder, so a loop is refused while a recording runs or is
    // still finishing.
    if (isRecording_ || isCapturingLoop_) return;
    const auto file = clipsFolderURL() / ("loop-" + Uuid::generate().toString() + ".mov");
    const auto [width, height] = engine_->canvasSize();
    // Loops have no audio and a fixed quality, whatever recordQuality_ says.
    if (auto started = recorder_->start(file, kRecordFrameRate, RecordingQuality::hevcHigh, false,
                                        width, height);
        !started) {
        appendLog("Could not start loop capture: " + started.error().message);
        return;
    }
    isCapturingLoop_ = true;
    appendLog("Capturing " + std::to_string(wholeSeconds(seconds)) + "s loop…");
    emit recordingStateChanged();
    // A negative length is raised to 0. isCapturingLoop_ stays true past this delay, until the
    // stopped recorder has delivered its file.
    postGuarded(std::max(seconds, 0.0), [](AppModel& model) { model.endLoopCapture(); });
}

void AppModel::endLoopCapture() {
    recorder_->stop([this, alive = lifetime_.token(),
                     &mainQueue = env_.mainQueue](std::optional<fs::path> file) {
        // The recorder's answer is taken to the main queue, since finishLoopCapture registers a
        // source and emits signals.
        mainQueue.post(alive.guard([this, file] { finishLoopCapture(file); }));
    });
}

void AppModel::finishLoopCapture(const std::optional<fs::path>& file) {
    isCapturingLoop_ = false;
    emit recordingStateChanged();
    if (!file) {
        appendLog("Loop capture failed.");
        return;
    }
    // Every clip source counts, not just loops: with two clips in the show the new one is named
    // "Loop 3". The ID comes from the file path, which holds a fresh UUID, so it does not depend
    // on this number.
    const auto clips = std::count_if(sources_.begin(), sources_.end(), [](const auto& source) {
        return source->kind() == SourceKind::clip;
    });
    const std::string name = "Loop " + std::to_string(clips + 1);
    registerClip("clip:" + file->string(), name, *file);
    appendLog("Loop saved to Media as “" + name + "”.");
}

// Adds the clip twice under one ID: as a live source for the running show, and as a saved record
// that carries the file path. Both must use the same ID to refer to the same clip.
std::shared_ptr<LoopingVideoSource> AppModel::registerClip(const std::string& id,
                                                           const std::string& name,
                                                           const fs::path& file) {
    auto clip = makeClipSource(id, name, file);
    watchClipTrim(*clip);
    registerSource(clip);
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::clip;
    saved.name = name;
    saved.filePath = file.string();
    sourcesStore_->upsert(saved);
    return clip;
}

}  // namespace qm
