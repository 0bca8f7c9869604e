#pragma once

#include <QObject>
#include <optional>
#include <string>

#include "audio/ChannelInfo.h"
#include "audio/MonitorBus.h"
#include "audio/dsp/AudioFilterConfig.h"
#include "base/HostClock.h"
#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "control/deck/DeckAction.h"
#include "platform/capture/ShareableContent.h"
#include "sources/AudioInputDevice.h"

namespace qm {

class AudioMixerEngine;
class MixerModelActions;
class ViewSettings;

// What every control of the mixer panel does, and the panel's own interface state: the rename
// prompts, the armed remove button and the open filter editor. Controls built for a channel act
// on the row they were drawn with and write nothing for an id that is gone. Main thread only.
class MixerPanelActions : public QObject {
    Q_OBJECT
  public:
    static constexpr double disarmSeconds = 3.0;

    MixerPanelActions(AudioMixerEngine& engine, MixerModelActions& model, ViewSettings& views,
                      MainQueue& mainQueue, const HostClock& clock, QObject* parent = nullptr);

    // Interface state.
    const std::optional<std::string>& renamingID() const { return renamingID_; }
    const std::string& renameText() const { return renameText_; }
    void setRenameText(std::string text);
    const std::optional<std::string>& confirmDeleteID() const { return confirmDeleteID_; }
    const std::optional<std::string>& renamingMonitorID() const { return renamingMonitorID_; }
    const std::optional<Uuid>& editingFilter() const { return editingFilter_; }

    // Header.
    bool collapsed() const;
    bool vertical() const;
    void toggleCollapsed();
    void toggleVertical();
    void restartAudio();
    void clearCue();

    // "Add source".
    void grantMicrophoneAccess();
    void addInput(const AudioInputDevice& input);
    void routeMacAudioIntoMixer();
    void restoreDefaultOutput();
    void addSystemAudio();
    void addAppAudio(const CaptureApplication& application);

    // A channel's row, strip and context menu.
    void beginRename(const ChannelInfo& row);
    void confirmRename();
    void cancelRename();
    void removeSource(const std::string& id);
    void toggleExcludedApp(const std::string& bundleID);
    void refreshScreenTargets();
    void setLevel(const ChannelInfo& row, float level);
    void toggleRoute(const ChannelInfo& row, ChannelRoute route);
    // The trailing remove button: the first click arms it for `disarmSeconds`, the second removes.
    void removeButtonClicked(const std::string& id);
    void stopSoundEffect();
    void dropChannel(const std::string& movedID, const std::string& targetID);

    // Filter chains.
    void addFilter(AudioFilterKind kind, const std::string& channelID);
    void editFilter(const Uuid& filterID);
    void closeFilterEditor();
    void toggleFilterEnabled(const AudioFilterConfig& filter, const std::string& channelID);
    void removeFilter(const Uuid& filterID, const std::string& channelID);

    // Monitor outputs' rename prompt.
    void beginRenameMonitor(const MonitorInfo& row);
    void confirmRenameMonitor();
    void cancelRenameMonitor();

    // Releases of continuous controls put their last value on disk.
    void controlReleased();

  signals:
    void stateChanged();

  private:
    AudioMixerEngine& engine_;
    MixerModelActions& model_;
    ViewSettings& views_;
    MainQueue& mainQueue_;
    const HostClock& clock_;
    std::optional<std::string> renamingID_;
    std::string renameText_;
    std::optional<std::string> confirmDeleteID_;
    std::optional<std::string> renamingMonitorID_;
    std::optional<Uuid> editingFilter_;
    Lifetime lifetime_;
};

}  // namespace qm
