#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ModelSettings.h"

namespace qm {

class BaseSource;
class Settings;

// The operator's preferences, read from the user defaults while the studio is built and written
// back the moment one changes, and what applying them does to the canvas, the replay buffer, the
// virtual camera and the capture sources; with them, whether the first-run guide shows and which
// permissions the show lacks.
//
// Main thread only. `settingsChanged` announces every change, the recording and remote settings
// included (the studio relays their controllers' announcements through it).
class StudioSettings : public QObject {
    Q_OBJECT
  public:
    using SourceList = std::vector<std::shared_ptr<BaseSource>>;
    struct Ports {
        Settings& settings;
        // The show's sources: their capture quality follows the setting, their kinds decide
        // which permissions are missing.
        std::function<const SourceList&()> sources;
        std::function<void(int width, int height)> resizeCanvas;
        std::function<void(bool enabled, double seconds, int width, int height)> configureReplay;
        std::function<bool()> hasScreenRecordingPermission;
        // Whether a camera's device node opens for reading and writing; empty for the system's
        // own check.
        std::function<bool(const std::string& node)> deviceNodeOpens;
    };

    explicit StudioSettings(Ports ports);
    StudioSettings(const StudioSettings&) = delete;
    StudioSettings& operator=(const StudioSettings&) = delete;

    // The values as they stand; the recordings folder and the remote switch as read at start
    // (their controllers keep them after).
    const ModelSettings& prefs() const { return prefs_; }

    bool showOnboarding() const { return showOnboarding_; }
    // The first-run guide writes false back when it closes.
    void setShowOnboarding(bool show);
    // Offers the guide when it was never finished.
    void decideOnboarding();

    EditCanvas editCanvas() const { return prefs_.editCanvas; }
    void setEditCanvas(EditCanvas canvas);
    bool layoutSyncHorizontal() const { return prefs_.layoutSyncHorizontal; }
    bool layoutSyncVertical() const { return prefs_.layoutSyncVertical; }
    void setLayoutSyncHorizontal(bool sync);
    void setLayoutSyncVertical(bool sync);
    const std::vector<std::string>& savedAudioInputIDs() const { return prefs_.savedAudioInputIDs; }
    const std::optional<std::string>& savedProgramOutputUID() const {
        return prefs_.savedProgramOutputUID;
    }
    int presenterInkFadeMinutes() const { return prefs_.presenterInkFadeMinutes; }
    // Stores the choice only; the presenter applies it to its ink.
    void setPresenterInkFadeMinutes(int minutes);

    // Capture, canvas and virtual camera.
    const std::map<std::string, CaptureQuality>& captureQualities() const {
        return prefs_.captureQualities;
    }
    void setCaptureQuality(CaptureQuality quality, const std::string& sourceID);
    CanvasSize canvasSize() const { return prefs_.canvasSize; }
    void setCanvasSize(CanvasSize size);
    // Sizes the compositor's canvas to the setting.
    void applyCanvasToEngine();
    bool virtualCameraEnabled() const { return prefs_.virtualCameraEnabled; }
    void setVirtualCameraEnabled(bool enabled);
    // The switch as the frame-clock thread reads it; it expires with the settings.
    std::weak_ptr<const std::atomic<bool>> virtualCameraSwitch() const { return vcamEnabledFlag_; }

    // Replay.
    bool replayEnabled() const { return prefs_.replayEnabled; }
    void setReplayEnabled(bool enabled);
    double replayDuration() const { return prefs_.replayDuration; }
    void setReplayDuration(double seconds);
    void applyReplayConfiguration();

    // Permissions the show needs and does not have.
    std::vector<std::string> permissionWarnings() const;
    void openPrivacySettings(const std::string& section);

  signals:
    void settingsChanged();
    void showOnboardingChanged();

  private:
    void applyCanvasSize();
    void saveCaptureQualities();

    Ports ports_;
    ModelSettings prefs_;
    std::shared_ptr<std::atomic<bool>> vcamEnabledFlag_;
    bool showOnboarding_ = false;
};

}  // namespace qm
