#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppEnvironment.h"
#include "app/AudioRouting.h"
#include "app/CueController.h"
#include "app/DeckController.h"
#include "app/DeleteKeyPress.h"
#include "app/DeviceCatalog.h"
#include "app/LayoutController.h"
#include "app/MainQueueTimers.h"
#include "app/MessageLog.h"
#include "app/NDIController.h"
#include "app/PresenterController.h"
#include "app/ProgramCaptures.h"
#include "app/RecordingController.h"
#include "app/RemoteControl.h"
#include "app/SessionPersistence.h"
#include "app/SoundEffects.h"
#include "app/SourceLibrary.h"
#include "app/StatusStats.h"
#include "app/StreamingController.h"
#include "app/StudioSettings.h"
#include "app/Watchers.h"
#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "base/SequencePool.h"
#include "base/Uuid.h"
#include "outputs/SystemExtensionManager.h"
#include "scene/MixerScene.h"

namespace qm {

class AIConfig;
class AIGeneration;
class AIServiceClient;
class AIUsageStore;
class AudioMixerEngine;
class CompositorEngine;
class CompositorEngineHost;
class DeckStore;
class FireGraphicStore;
class SFXStore;
class HotkeyManager;
class LayoutStore;
class OverlayStore;
class MultiTrackAudioRecorder;
class MultiTrackVideoRecorder;
class NDISenderHolder;
class ProgramRecorder;
class ReplayBuffer;
class SessionStore;
class SourcesStore;
class StreamDestinationStore;
class StreamingEngine;
class SwitcherEngine;
class TransitionStore;
class VideoEffectPresetStore;
struct SavedSource;

// The one application model: builds and owns every engine and store in a fixed order, wires
// them together, hands program frames and audio blocks to the outputs, runs the periodic
// watchers and carries the operations the windows and control surfaces call.
//
// Main thread only; published state changes are its signals. Closures handed to the
// frame-clock and audio threads capture the engines they feed, never the model; every
// long-lived main-thread closure is guarded by `lifetime_` and does nothing once the model is gone.
class AppModel : public QObject {
    Q_OBJECT
  public:
    explicit AppModel(AppEnvironment environment);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // Engines and stores. The extension manager exists only with a virtual-camera backend.
    SystemExtensionManager* extensionManager() { return extensionManager_.get(); }
    AudioMixerEngine& audioMixer() { return *audioMixer_; }
    MixerPort& mixer() { return *mixerPort_; }
    CompositorEngine& engine() { return *engine_; }
    // For views that may outlive their window's model, as a monitor's provider does.
    std::weak_ptr<CompositorEngine> engineHandle() const { return engine_; }
    SwitcherEngine& switcher() { return *switcher_; }
    SwitcherEngine& verticalSwitcher() { return *verticalSwitcher_; }
    SwitcherEngine& studioSwitcher() { return *studioSwitcher_; }
    ProgramRecorder& recorder() { return *recorder_; }
    MultiTrackAudioRecorder& isoAudioRecorder() { return *isoAudioRecorder_; }
    MultiTrackVideoRecorder& isoVideoRecorder() { return *isoVideoRecorder_; }
    SourcesStore& sourcesStore() { return *sourcesStore_; }
    VideoEffectPresetStore& videoEffectPresets() { return *videoEffectPresets_; }
    TransitionStore& transitionStore() { return *transitionStore_; }
    const TransitionStore& transitionStore() const { return *transitionStore_; }
    StreamDestinationStore& streamStore() { return *streamStore_; }
    StreamingEngine& streaming() { return *streaming_; }
    TwitchAccount& twitch() { return *twitch_; }
    AIConfig& ai() { return *ai_; }
    AIUsageStore& aiUsage() { return *aiUsage_; }
    AIGeneration& aiGeneration() { return *aiGeneration_; }
    LayoutStore& layoutStore() { return *layoutStore_; }
    DeckStore& deckStore() { return *deckStore_; }
    HotkeyManager& hotkeys() { return *hotkeys_; }
    // Presenter mode and mini mode.
    PresenterController& presenting() { return *presenting_; }
    // Deck tiles fired from the deck, the mini panel, hot keys and the remote; built in step C14.
    DeckController& deck() { return *deck_; }
    ReplayBuffer& replay() { return *replay_; }
    SFXStore& sfxStore() { return *sfxStore_; }
    FireGraphicStore& fireStore() { return *fireStore_; }
    const FireGraphicStore& fireStore() const { return *fireStore_; }
    StatusStats& stats() { return stats_; }
    RecordingController& recording() { return *recording_; }
    Watchers& watchers() { return *watchers_; }

    // The streaming panel and the destination editor.
    StreamingController& streamingController() { return *streamingController_; }
    // The clock live streams are timed by.
    const WallClock& wallClock() const { return env_.wallClock; }

    // The lines the operator is shown.
    MessageLog& messageLog() { return log_; }
    const MessageLog& messageLog() const { return log_; }
    // The show's sources and their names.
    SourceLibrary& library() { return *library_; }
    const SourceLibrary& library() const { return *library_; }

    // Layouts, takes, punches and the edited canvas.
    LayoutController& layouts() { return *layouts_; }

    // Sessions and studio modes.
    SessionPersistence& sessions() { return *sessions_; }
    // Puts every pending save of the stores and the settings on disk before returning; quitting
    // does this after saving the session.
    void flushSaves();

    // Settings read at start and written at once on every change, onboarding and permissions.
    StudioSettings& settings() { return *settings_; }
    const StudioSettings& settings() const { return *settings_; }

    // Sound effects played from pads, tiles, cues and transitions.
    SoundEffects& sounds() { return *sounds_; }
    // Asks for an OBS scene collection and imports it; the summary is logged and shown.
    void importOBSScenes();
    // Asks for an HTML file and stores it unchanged as a new overlay named after the file.
    static constexpr std::size_t kMaxOverlayFileBytes = 16 * 1024 * 1024;
    void importOverlayFile();

    // Graphic cues over Program.
    CueController& cues() { return *cues_; }

    // Snapshots, screenshots, the Program picture as PNG and replay saves.
    ProgramCaptures& captures() { return *captures_; }

    // True when the press removed the selected preview layer (the key goes no further).
    bool handleDeleteKey(const DeleteKeyPress& press);

    OverlayStore& overlayStore() { return *overlayStore_; }
    const OverlayStore& overlayStore() const { return *overlayStore_; }

    RemoteControl& remoteControl() { return *remote_; }

    // What the interface offers to add, and the camera extension's status.
    DeviceCatalog& devices() { return *devices_; }
    // Re-reads the devices and restores the saved inputs, output and the saved sources that are
    // not in the show yet.
    void refreshDevices();

    // NDI input and program output.
    NDIController& ndi() { return *ndi_; }
    // The companion audio devices and the system's sound in the mixer.
    AudioRouting& audioRouting() { return *audioRouting_; }

  private:
    // Construction steps, in order; `label` is the step's place in that order.
    void runStep(const char* label, void (AppModel::*step)());
    void runKeychainMigration();
    void decideOnboarding();
    // What exports and replay saves killed before their end left in the media folders.
    void removeUnfinishedSaves();
    void wireExtensionStatus();
    void wireExtensionLog();
    void attachMainSwitcher();
    void wirePresenter();
    void attachVerticalAndStudioSwitchers();
    void restoreVerticalSession();
    void runMigrations();
    void buildDeck();
    void subscribeSelections();
    void restoreProgramMasterGain();
    void subscribeAudioInputs();
    void subscribeProgramOutput();
    void wireProgramFrameAndReplay();
    void subscribeDeckChanges();
    void wireOutputSinks();
    void applyCanvasToEngine();
    void wireTransitionHooks();
    void startFrameClock();
    void startWatchers();
    void startNDI();
    void refreshAIModels();
    void restoreRecordingSettings();
    void installLayoutSubscriptions();
    void restoreSession();
    void restoreStudioMode();
    void installSessionPipelines();
    void observeQuit();

    void installDeleteKeyMonitor();

    // Devices and restore.
    void restoreSavedSources();
    bool restoreDeviceSource(const SavedSource& saved);
    void refreshDevicesLater(double delay);

    std::unique_ptr<AIGeneration> makeAIGeneration();
    std::unique_ptr<SourceLibrary> makeSourceLibrary();

    // Posts `work` to the main queue, dropped if the model is gone by then.
    MainQueue::Token postGuarded(double delay, std::function<void(AppModel&)> work);
    // A callback that runs `work` while the model exists and does nothing after.
    std::function<void()> weakly(std::function<void(AppModel&)> work);

    AppEnvironment env_;
    std::unique_ptr<StudioSettings> settings_;

    MessageLog log_;
    std::unique_ptr<SystemExtensionManager> extensionManager_;
    std::unique_ptr<AudioMixerEngine> audioMixer_;
    std::shared_ptr<MixerPort> mixerPort_;
    std::shared_ptr<CompositorEngine> engine_;
    std::shared_ptr<CompositorEngineHost> engineHost_;
    std::unique_ptr<SwitcherEngine> switcher_;
    std::unique_ptr<SwitcherEngine> verticalSwitcher_;
    std::unique_ptr<SwitcherEngine> studioSwitcher_;
    std::shared_ptr<VirtualCameraFrameSink> sinkClient_;
    std::shared_ptr<NDISenderHolder> ndiSenderHolder_;
    std::shared_ptr<ProgramRecorder> recorder_;
    std::shared_ptr<MultiTrackAudioRecorder> isoAudioRecorder_;
    std::shared_ptr<MultiTrackVideoRecorder> isoVideoRecorder_;
    StatusStats stats_;
    std::unique_ptr<RecordingController> recording_;
    std::unique_ptr<LayoutStore> layoutStore_;
    std::unique_ptr<SourcesStore> sourcesStore_;
    std::unique_ptr<OverlayStore> overlayStore_;
    std::unique_ptr<SessionStore> sessionStore_;
    std::unique_ptr<SessionPersistence> sessions_;
    std::unique_ptr<SFXStore> sfxStore_;
    std::unique_ptr<SoundEffects> sounds_;
    std::unique_ptr<VideoEffectPresetStore> videoEffectPresets_;
    std::shared_ptr<TransitionStore> transitionStore_;
    std::unique_ptr<StreamDestinationStore> streamStore_;
    std::shared_ptr<StreamingEngine> streaming_;
    std::unique_ptr<DeckStore> deckStore_;
    std::unique_ptr<LayoutController> layouts_;
    std::unique_ptr<TwitchAccount> twitch_;
    std::unique_ptr<StreamingController> streamingController_;
    std::unique_ptr<AIServiceClient> aiClient_;
    std::unique_ptr<AIUsageStore> aiUsage_;
    std::unique_ptr<AIConfig> ai_;  // built right after the keychain migration
    std::unique_ptr<AIGeneration> aiGeneration_;
    PixelBufferRef blackFrame_;
    std::unique_ptr<RemoteControl> remote_;
    std::unique_ptr<PresenterController> presenting_;
    std::unique_ptr<HotkeyManager> hotkeys_;
    std::shared_ptr<ReplayBuffer> replay_;
    std::unique_ptr<FireGraphicStore> fireStore_;
    // The queues that are idle almost always (the library's, the watchers' and the still queue)
    // share these threads; it outlives them.
    SequencePool idleQueues_{2};
    std::unique_ptr<SourceLibrary> library_;

    std::unique_ptr<Debouncer> overlayPageSizes_;
    ChangeFilter<std::optional<Uuid>> mainSelection_;
    ChangeFilter<std::optional<Uuid>> verticalSelection_;
    ChangeFilter<std::vector<std::string>> audioInputIDs_;
    ChangeFilter<std::optional<std::string>> programOutputUID_;
    // Saved inputs that have had no channel yet in this run.
    std::vector<std::string> unrestoredInputIDs_;
    std::unique_ptr<CueController> cues_;
    std::unique_ptr<DeckController> deck_;
    std::unique_ptr<DeviceCatalog> devices_;
    std::unique_ptr<AudioRouting> audioRouting_;
    std::unique_ptr<NDIController> ndi_;
    std::unique_ptr<Watchers> watchers_;
    std::unique_ptr<ProgramCaptures> captures_;
    Lifetime lifetime_;
};

}  // namespace qm
