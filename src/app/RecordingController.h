#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Lifetime.h"
#include "outputs/RecordingQuality.h"

namespace qm {

class AudioMixerEngine;
class BaseSource;
class CompositorEngine;
class HostClock;
class MainQueue;
class MultiTrackAudioRecorder;
class MultiTrackVideoRecorder;
class ProgramRecorder;
class Settings;
class StatusStats;
class WallClock;

// Recording Program to disk with isolated tracks, its pause and loop capture, and the recording
// settings (quality, armed video tracks, recordings folder), each written to the user defaults
// the moment it changes.
//
// Main thread only. The recorders' completions come back on the main queue and do nothing once
// the controller is gone.
class RecordingController : public QObject {
    Q_OBJECT
  public:
    using SourceList = std::vector<std::shared_ptr<BaseSource>>;
    // The engines a recording drives, owned by the model.
    struct Recorders {
        std::shared_ptr<ProgramRecorder> program;
        std::shared_ptr<MultiTrackAudioRecorder> isoAudio;
        std::shared_ptr<MultiTrackVideoRecorder> isoVideo;
        AudioMixerEngine& mixer;
        std::shared_ptr<CompositorEngine> compositor;
    };
    // What a recording needs of the rest of the studio.
    struct Studio {
        std::function<const SourceList&()> sources;
        std::function<std::string(const std::string& sourceID)> displayName;
        std::function<std::string()> inkSourceID;
        std::function<bool()> hasProgramAudio;
        std::function<void(const std::string&)> log;
        // Puts a finished loop into the show as a clip under `id`.
        std::function<void(const std::string& id, const std::string& name,
                           const std::filesystem::path& file)>
            registerClip;
        std::function<void(const std::filesystem::path&)> revealInFileManager;
    };
    struct Clocks {
        const HostClock& host;
        const WallClock& wall;
        MainQueue& mainQueue;
    };

    RecordingController(Recorders recorders, Studio studio, Clocks clocks, Settings& settings,
                        StatusStats& stats, std::string recordingsFolderPath);
    ~RecordingController() override;
    RecordingController(const RecordingController&) = delete;
    RecordingController& operator=(const RecordingController&) = delete;

    bool isRecording() const { return isRecording_; }
    // A stop was asked for and the files are still being finished.
    bool isFinalizingRecording() const { return isFinalizingRecording_; }
    bool recordingPaused() const { return recordingPaused_; }
    bool isCapturingLoop() const { return isCapturingLoop_; }
    double recordPausedTotal() const { return recordPausedTotal_; }
    // Whole seconds recorded at `now`, pauses left out; -1 when not recording.
    int recordingSeconds(double now) const;
    void toggleRecording();
    void togglePause();
    void captureLoop(double seconds);
    bool hasIsolatedTracksArmed() const;

    RecordingQuality recordQuality() const { return recordQuality_; }
    void setRecordQuality(RecordingQuality quality);
    const std::set<std::string>& recordVideoIDs() const { return recordVideoIDs_; }
    void setRecordVideoIDs(std::set<std::string> ids);
    void toggleRecordVideoID(const std::string& id);
    const std::string& recordingsFolderPath() const { return recordingsFolderPath_; }
    void setRecordingsFolderPath(std::string path);
    // The chosen folder, else the default one; made when missing.
    std::filesystem::path recordingsFolderURL() const;
    // The quality and armed tracks the user defaults hold, where they hold usable ones.
    void restoreRecordingSettings();

  signals:
    // Recording, finalizing, paused or loop capture changed.
    void recordingStateChanged();
    void settingsChanged();

  private:
    std::vector<std::pair<std::string, std::string>> isolatedVideoTracks() const;
    void startRecording();
    void stopRecording();
    void finishRecording(const std::optional<std::filesystem::path>& programFile,
                         const std::optional<std::filesystem::path>& folder);
    void endLoopCapture();
    void finishLoopCapture(const std::optional<std::filesystem::path>& file);

    Recorders recorders_;
    Studio studio_;
    Clocks clocks_;
    Settings& settings_;
    StatusStats& stats_;
    std::string recordingsFolderPath_;
    RecordingQuality recordQuality_ = RecordingQuality::hevcHigh;
    std::set<std::string> recordVideoIDs_;
    bool isRecording_ = false;
    bool isFinalizingRecording_ = false;
    bool recordingPaused_ = false;
    bool isCapturingLoop_ = false;
    std::optional<std::filesystem::path> currentRecordingFolder_;
    double recordStart_ = 0;
    double recordPausedTotal_ = 0;
    std::optional<double> recordPauseBegan_;
    Lifetime lifetime_;
};

}  // namespace qm
