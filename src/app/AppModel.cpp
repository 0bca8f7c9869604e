/*
 * Builds the studio's services and controllers, connects them and brings the show back up. The
 * constructor's initializer list makes the objects, many of which get lambdas that reach their
 * neighbours through the model, since some of those are made later. The body then runs its steps
 * in order: migration and AI set-up, wiring of callbacks, start of the clock and watchers, and
 * restoring of saved state. Callbacks that may fire late go through lifetime_, which the
 * destructor ends first, while the frame and audio sinks hold shared pointers to what they feed
 * instead of the model.
 */
#include "app/AppModel.h"

#include "ai/AIConfig.h"
#include "ai/AIServiceClient.h"
#include "ai/AIUsageStore.h"
#include "app/AIGeneration.h"
#include "app/BlackFrame.h"
#include "app/LayoutMigrations.h"
#include "app/LayoutStore.h"
#include "app/ProgramFanOut.h"
#include "app/ports/MixerPort.h"
#include "base/AppPaths.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "control/deck/DeckStore.h"
#include "control/hotkeys/HotkeyManager.h"
#include "control/presenter/AnnotationSource.h"
#include "media/FireGraphicStore.h"
#include "media/SFXStore.h"
#include "outputs/MultiTrackAudioRecorder.h"
#include "outputs/MultiTrackVideoRecorder.h"
#include "outputs/ProgramRecorder.h"
#include "outputs/ReplayBuffer.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/VirtualCameraFrameSink.h"
#include "outputs/VirtualCameraSinkClient.h"
#include "platform/keychain/KeychainMigration.h"
#include "render/CompositorEngine.h"
#include "render/VideoEffectPresetStore.h"
#include "scene/BaseSource.h"
#include "scene/SessionStore.h"
#include "scene/SourcesStore.h"
#include "scene/TransitionSource.h"
#include "sources/NDISender.h"
#include "sources/OverlayStore.h"
#include "switcher/CompositorEngineHost.h"
#include "switcher/SessionAutosave.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

namespace qm {

namespace {
// Returns null when there is no backend, so code that uses extensionManager_ has to check it
// first, as the two extension steps do.
std::unique_ptr<SystemExtensionManager> makeExtensionManager(const AppPorts& ports,
                                                             MainQueue& mainQueue) {
    if (!ports.virtualCameraBackend) return nullptr;
    // The studio's client closes its node before the module is unloaded.
    auto* client = dynamic_cast<VirtualCameraSinkClient*>(ports.virtualCamera.get());
    // The cast gives null when the camera sink is absent or is of another type, and the manager is
    // then made without a client to close. The raw pointer doesn't own the client; the ports do.
    return std::make_unique<SystemExtensionManager>(ports.virtualCameraBackend, client, mainQueue,
                                                    ports.extensionPrograms);
}

// A supplied factory wins over the built-in port. The port made here refers to the mixer, so
// audioMixer_ has to be initialised before mixerPort_ and outlive it.
std::shared_ptr<MixerPort> makeMixerPort(const AppPorts& ports, AudioMixerEngine& mixer) {
    if (ports.makeMixerPort) return ports.makeMixerPort(mixer);
    return std::make_shared<EngineMixerPort>(mixer);
}
}  // namespace

// Step A: the fields, in declaration order.
AppModel::AppModel(AppEnvironment environment)
    : env_(std::move(environment)),
      settings_(std::make_unique<StudioSettings>(StudioSettings::Ports{
          env_.settings,
          [this]() -> const StudioSettings::SourceList& { return library_->sources(); },
          [this](int width, int height) { engine_->setCanvasSize(width, height); },
          [this](bool enabled, double seconds, int width, int height) {
              // settings_ is made before engine_, replay_, devices_ and library_, so its lambdas
              // look them up through the model when called. Calling one while the initializer list
              // is still running would touch a field that isn't constructed yet. The same holds
              // for the other lambdas in this list that name a later field.
              replay_->configure(enabled, seconds, width, height);
          },
          [this] { return devices_->hasScreenRecordingPermission(); },
          env_.ports.deviceNodeOpens})),
      extensionManager_(makeExtensionManager(env_.ports, env_.mainQueue)),
      audioMixer_(std::make_unique<AudioMixerEngine>(env_.audioSystem, env_.settings,
                                                     env_.mainQueue, env_.hostClock,
                                                     std::move(env_.mixClock), env_.mixerOptions)),
      mixerPort_(makeMixerPort(env_.ports, *audioMixer_)),
      engine_(
          std::make_shared<CompositorEngine>(env_.gpu, env_.hostClock, std::move(env_.frameClock))),
      engineHost_(std::make_shared<CompositorEngineHost>(*engine_)),
      switcher_(std::make_unique<SwitcherEngine>(SwitcherEngine::Role::main, env_.hostClock,
                                                 env_.mainQueue)),
      verticalSwitcher_(std::make_unique<SwitcherEngine>(SwitcherEngine::Role::vertical,
                                                         env_.hostClock, env_.mainQueue)),
      studioSwitcher_(std::make_unique<SwitcherEngine>(SwitcherEngine::Role::studio, env_.hostClock,
                                                       env_.mainQueue)),
      sinkClient_(env_.ports.virtualCamera),
      ndiSenderHolder_(std::make_shared<NDISenderHolder>()),
      recorder_(std::make_shared<ProgramRecorder>(env_.hostClock)),
      isoAudioRecorder_(std::make_shared<MultiTrackAudioRecorder>()),
      isoVideoRecorder_(std::make_shared<MultiTrackVideoRecorder>()),
      recording_(std::make_unique<RecordingController>(
          RecordingController::Recorders{recorder_, isoAudioRecorder_, isoVideoRecorder_,
                                         *audioMixer_, engine_},
          RecordingController::Studio{
              [this]() -> const RecordingController::SourceList& { return library_->sources(); },
              [this](const std::string& id) { return library_->displayNameForSource(id); },
              [this] { return presenting_->presenterInk().id(); },
              [this] { return audioRouting_->hasProgramAudio(); },
              [this](const std::string& line) { log_.append(line); },
              [this](const std::string& id, const std::string& name,
                     const std::filesystem::path& file) { library_->registerClip(id, name, file); },
              env_.ports.revealInFileManager},
          RecordingController::Clocks{env_.hostClock, env_.wallClock, env_.mainQueue},
          env_.settings, stats_, settings_->prefs().recordingsFolderPath)),
      layoutStore_(std::make_unique<LayoutStore>("layouts.json", env_.mainQueue, env_.hostClock)),
      sourcesStore_(std::make_unique<SourcesStore>(env_.mainQueue, env_.hostClock)),
      overlayStore_(std::make_unique<OverlayStore>()),
      sessionStore_(std::make_unique<SessionStore>(env_.mainQueue, env_.hostClock)),
      sessions_(std::make_unique<SessionPersistence>(*switcher_, *verticalSwitcher_, *sessionStore_,
                                                     env_.settings, env_.mainQueue)),
      sfxStore_(std::make_unique<SFXStore>(env_.mainQueue)),
      sounds_(std::make_unique<SoundEffects>(SoundEffects::Ports{
          *sfxStore_, *mixerPort_, env_.mainQueue,
          [open = env_.ports.openPanel]() -> std::vector<std::filesystem::path> {
              // Without a file dialog the import behaves as if the operator had cancelled: no
              // files come back.
              if (!open) return {};
              return open({"audio", true, std::nullopt});
          },
          [this](const std::string& line) { log_.append(line); }})),
      videoEffectPresets_(std::make_unique<VideoEffectPresetStore>()),
      transitionStore_(std::make_shared<TransitionStore>()),
      streamStore_(std::make_unique<StreamDestinationStore>()),
      streaming_(
          std::make_shared<StreamingEngine>(env_.keychain, env_.mainQueue, env_.makeTransport)),
      deckStore_(std::make_unique<DeckStore>(env_.settings)),
      layouts_(std::make_unique<LayoutController>(
          LayoutController::Engines{*layoutStore_, *transitionStore_, *deckStore_, *engine_,
                                    *switcher_, *verticalSwitcher_},
          *settings_,
          LayoutController::Show{
              [this]() -> std::optional<std::string> {
                  // The still is added first and then looked up, so the id is returned when the
                  // library really has it. If adding it didn't work, the caller gets nothing
                  // rather than an id that leads nowhere.
                  library_->addBlackStill();
                  std::string id(SourceLibrary::kBlackStillID);
                  if (!library_->sourceWithID(id)) return std::nullopt;
                  return id;
              },
              [this]() -> std::optional<std::string> {
                  // Picks the first still in the library's order, so the answer can change when
                  // stills are added, removed or reordered. With no still there is no result.
                  for (const auto& source : library_->sources())
                      if (source->kind() == SourceKind::still) return source->id();
                  return std::nullopt;
              },
              [this](const std::string& id) { return library_->displayNameForSource(id); },
              [this](const std::string& line) { log_.append(line); }},
          env_.mainQueue)),
      twitch_(std::make_unique<TwitchAccount>(env_.settings, env_.keychain, env_.mainQueue,
                                              env_.ports.twitchEndpoints, env_.ports.openBrowser)),
      streamingController_(std::make_unique<StreamingController>(
          *streamStore_, *streaming_, *twitch_, env_.keychain, env_.wallClock, env_.mainQueue)),
      aiClient_(std::make_unique<AIServiceClient>(env_.mainQueue, env_.ports.aiEndpoints)),
      aiUsage_(std::make_unique<AIUsageStore>(env_.settings, env_.wallClock)),
      remote_(std::make_unique<RemoteControl>(
          RemoteControl::Ports{env_.settings, env_.keychain, env_.mainQueue, env_.hostClock,
                               env_.ports.remoteServer, env_.ports.networkInterfaces,
                               [this](const std::string& line) { log_.append(line); }},
          settings_->prefs().remoteEnabled)),
      presenting_(std::make_unique<PresenterController>(
          PresenterController::Windows{env_.ports.presenterBar, env_.ports.presenterOverlay,
                                       env_.ports.miniMode, env_.ports.pointer},
          PresenterController::Show{
              *engine_, *switcher_,
              [this]() -> const PresenterController::SourceList& { return library_->sources(); },
              [this](const std::string& id) { return library_->sourceWithID(id); },
              [this](const std::string& line) { log_.append(line); }},
          PresenterController::InkFade{
              [this] { return settings_->presenterInkFadeMinutes(); },
              [this](int minutes) { settings_->setPresenterInkFadeMinutes(minutes); }},
          env_.settings, env_.hostClock, env_.mainQueue)),
      hotkeys_(std::make_unique<HotkeyManager>(env_.keyGrabber, env_.mainQueue)),
      replay_(std::make_shared<ReplayBuffer>(env_.mainQueue)),
      fireStore_(std::make_unique<FireGraphicStore>()),
      library_(makeSourceLibrary()),
      cues_(std::make_unique<CueController>(
          CueController::Stores{*fireStore_, *overlayStore_, *sfxStore_, *deckStore_,
                                *sourcesStore_, *engine_, *switcher_, *verticalSwitcher_,
                                *studioSwitcher_},
          CueController::Show{
              [this](const std::string& id) { return library_->sourceWithID(id); },
              [this](const std::shared_ptr<BaseSource>& source) { library_->wakeOnAir(source); },
              [this](const std::string& id) { return library_->displayNameForSource(id); },
              [this](const std::string& line) { log_.append(line); },
              [this](const SFXItem& item) { sounds_->playSFXItem(item); },
              [this](const OverlayItem& item) { library_->addOverlaySource(item); },
              [this]() -> SwitcherEngine& { return layouts_->editingSwitcher(); }},
          env_.hostClock, env_.mainQueue)),
      devices_(std::make_unique<DeviceCatalog>(
          DeviceCatalog::Ports{env_.audioSystem, env_.cameras, env_.screens, env_.mainQueue,
                               env_.ports.virtualCameraBackend,
                               [this](const std::string& line) { log_.append(line); }},
          DeviceCatalog::AudioFollowers{*audioMixer_, env_.settings,
                                        [this] { audioRouting_->checkAudioDriversInstalled(); }})),
      audioRouting_(std::make_unique<AudioRouting>(
          AudioRouting::Ports{env_.audioSystem, env_.settings, *audioMixer_, *devices_,
                              [this](const std::string& line) { log_.append(line); },
                              [this](double delay) { refreshDevicesLater(delay); }},
          AudioRouting::Saved{settings_->savedAudioInputIDs(),
                              settings_->savedProgramOutputUID()})),
      ndi_(std::make_unique<NDIController>(NDIController::Ports{
          env_.ports.ndi, *audioMixer_, *sourcesStore_, *switcher_, *layoutStore_, ndiSenderHolder_,
          [this](const std::string& id) { return library_->sourceWithID(id); },
          [this](std::shared_ptr<BaseSource> source) {
              library_->registerSource(std::move(source));
          },
          [this](const std::string& line) { log_.append(line); }})),
      watchers_(std::make_unique<Watchers>(
          Watchers::Figures{stats_, [engine = engine_] { return engine->measuredFPS(); },
                            [this](double now) { return recording_->recordingSeconds(now); },
                            [streaming = streaming_] { return streaming->liveSince(); },
                            [streaming = streaming_] { return streaming->liveCount(); }},
          Watchers::Studio{
              library_->sources(), library_->startingIDs(), library_->lastLiveAt(),
              [this] { return library_->liveSourceIDs(); },
              [this](BaseSource& source) { library_->parkSource(source); },
              [this](const std::shared_ptr<ScreenCaptureSource>& screen) {
                  // This call waits until a watcher needs it, but sources(), startingIDs() and
                  // lastLiveAt() above are evaluated while the initializer list runs. library_
                  // must therefore be declared before watchers_, and the same goes for captures_,
                  // which also takes sources() directly.
                  library_->restartCaptureInBackground(screen);
              },
              [this](const std::string& id) { return library_->displayNameForSource(id); },
              [this](const std::string& line) { log_.append(line); }},
          Watchers::Ports{env_.hostClock, env_.wallClock, env_.mainQueue, idleQueues_,
                          env_.ports.diskSpace, env_.ports.sleepWake, env_.ports.ndi})),
      captures_(std::make_unique<ProgramCaptures>(
          ProgramCaptures::Engines{*engine_, *replay_, *sourcesStore_},
          ProgramCaptures::Studio{
              library_->sources(),
              [this](std::shared_ptr<BaseSource> source) {
                  library_->registerSource(std::move(source));
              },
              [this](const std::filesystem::path& file) { return library_->addClipSource(file); },
              [this] { return settings_->replayEnabled(); },
              [this] { return recording_->recordingsFolderURL(); },
              [this](const std::string& line) { log_.append(line); }},
          ProgramCaptures::Ports{env_.mainQueue, env_.wallClock, idleQueues_})) {
    // Signals are chained to a signal: a change in the recorder's or the remote's settings is sent
    // on as settingsChanged of settings_. Listeners such as the deck, wired in buildDeck, then
    // need a single connection to hear of them.
    connect(recording_.get(), &RecordingController::settingsChanged, settings_.get(),
            &StudioSettings::settingsChanged);
    connect(remote_.get(), &RemoteControl::remoteEnabledChanged, settings_.get(),
            &StudioSettings::settingsChanged);
    runStep("B1", &AppModel::runKeychainMigration);
    // Keys the migration moved are read at this same start.
    ai_ = std::make_unique<AIConfig>(*aiClient_, env_.keychain, env_.settings, env_.mainQueue);
    // AIConfig reports in QString while the log takes std::string, hence the conversion. Messages
    // sent before this connection is made don't reach the log.
    connect(ai_.get(), &AIConfig::message, this,
            [this](const QString& line) { log_.append(line.toStdString()); });
    // Made after ai_, because generation asks its config for keys when a request comes in.
    aiGeneration_ = makeAIGeneration();
    runStep("B2", &AppModel::decideOnboarding);
    runStep("B3", &AppModel::removeUnfinishedSaves);

    // The wiring steps come before the clock starts in D1, so the first frames already find the
    // recorder, replay, stream and camera sinks in place. A new sink or hook belongs in this group
    // for the same reason.
    runStep("C1", &AppModel::wireExtensionStatus);
    runStep("C2", &AppModel::wireExtensionLog);
    runStep("C3", &AppModel::attachMainSwitcher);
    runStep("C4", &AppModel::wirePresenter);
    runStep("C11", &AppModel::attachVerticalAndStudioSwitchers);
    runStep("C12", &AppModel::restoreVerticalSession);
    runStep("C13", &AppModel::runMigrations);
    runStep("C14", &AppModel::buildDeck);
    runStep("C15", &AppModel::subscribeSelections);
    runStep("C16", &AppModel::restoreProgramMasterGain);
    runStep("C17", &AppModel::subscribeAudioInputs);
    runStep("C18", &AppModel::subscribeProgramOutput);
    runStep("C19", &AppModel::wireProgramFrameAndReplay);
    runStep("C20", &AppModel::subscribeDeckChanges);
    runStep("C21", &AppModel::wireOutputSinks);
    runStep("C22", &AppModel::applyCanvasToEngine);
    runStep("C23", &AppModel::wireTransitionHooks);

    runStep("D1", &AppModel::startFrameClock);
    runStep("D2", &AppModel::startWatchers);
    runStep("D3", &AppModel::startNDI);
    runStep("D4", &AppModel::refreshAIModels);

    // The engine is already running here, so restored state lands in a live show. The session
    // pipelines and the quit observer are installed after the session and studio mode have been
    // restored.
    runStep("E1", &AppModel::restoreRecordingSettings);
    runStep("E2", &AppModel::installLayoutSubscriptions);
    runStep("E3", &AppModel::restoreSession);
    runStep("E4", &AppModel::restoreStudioMode);
    runStep("E5", &AppModel::installSessionPipelines);
    runStep("E6", &AppModel::observeQuit);
}

// Queued work and callbacks see the token expire, and the engines' signals stop reaching the
// model, before anything else goes.
AppModel::~AppModel() {
    // Ending the lifetime first turns guarded callbacks and queued work into no-ops while the
    // fields still stand.
    lifetime_.end();
    // Qt would drop these connections by itself, but not until the QObject base is destroyed,
    // which is after the model's fields are gone. A signal sent by a switcher or store during its
    // own destruction could otherwise run a slot that uses fields already destroyed.
    for (QObject* sender : std::initializer_list<QObject*>{switcher_.get(), verticalSwitcher_.get(),
                                                           studioSwitcher_.get(),
                                                           layoutStore_.get(), deckStore_.get()})
        disconnect(sender, nullptr, this, nullptr);
}

// Runs the step at once, so the order of the calls in the constructor is the start-up order.
void AppModel::runStep(const char*, void (AppModel::*step)()) { (this->*step)(); }

// Turns work on the model into a plain callback that does nothing once lifetime_ has ended. The
// raw pointer inside is used just while the model lives, so pass the model as the argument instead
// of capturing this a second time.
std::function<void()> AppModel::weakly(std::function<void(AppModel&)> work) {
    return lifetime_.guard([this, work = std::move(work)] { work(*this); });
}

// A delay of zero or less still goes through the queue and doesn't run in place, so the caller
// finishes first. The returned token belongs to the queued work.
MainQueue::Token AppModel::postGuarded(double delay, std::function<void(AppModel&)> work) {
    auto guarded = weakly(std::move(work));
    if (delay > 0) return env_.mainQueue.postAfter(delay, std::move(guarded));
    return env_.mainQueue.post(std::move(guarded));
}

// Called from within the initializer list, which splits what it may use. The engines and stores
// dereferenced in the final return have to be initialised before library_. The lambdas may also
// name later fields, as they do with cues_ and ndi_, provided that nothing calls them before the
// list is done.
std::unique_ptr<SourceLibrary> AppModel::makeSourceLibrary() {
    SourceLibrary::Show show;
    show.log = [this](const std::string& line) { log_.append(line); };
    // Looks the quality up at each call, so a changed setting applies to the next capture that
    // asks without the library being told.
    show.captureQuality = [this](const std::string& id) {
        return captureQualityFor(settings_->captureQualities(), id);
    };
    show.editingSwitcher = [this]() -> SwitcherEngine& { return layouts_->editingSwitcher(); };
    // Names sources in use outside the switchers' layers. The set merges duplicates: with cameras
    // A and B armed in a running recording and a fired cue showing B, the result is A and B.
    show.otherLiveIDs = [this] {
        std::set<std::string> ids;
        // Armed sources count while a recording runs; being armed alone doesn't keep them in this
        // set.
        if (recording_->isRecording()) {
            const auto& armed = recording_->recordVideoIDs();
            ids.insert(armed.begin(), armed.end());
        }
        for (const auto& [cue, layer] : cues_->fireLayers()) ids.insert(layer.sourceID);
        return ids;
    };
    show.recordingsFolder = [this] { return recording_->recordingsFolderURL(); };
    // The black still becomes the mute source when none is set, so a choice already made is kept.
    show.blackStillAdded = [this](const std::string& id) {
        if (!layouts_->muteSourceID()) layouts_->setMuteSourceID(id);
    };
    // Lets the NDI controller drop the channel that belongs to the removed source.
    show.sourceRemoved = [this](const std::string& id) { ndi_->removeSourceChannel(id); };
    return std::make_unique<SourceLibrary>(
        SourceLibrary::Engines{*engine_, *switcher_, *verticalSwitcher_, *studioSwitcher_,
                               env_.cameras, env_.screens, env_.gpu},
        SourceLibrary::Stores{*sourcesStore_, *overlayStore_, *layoutStore_, *transitionStore_,
                              *fireStore_, env_.keychain},
        SourceLibrary::Clocks{env_.hostClock, env_.wallClock, env_.mainQueue, idleQueues_},
        std::move(show));
}

// B. Start-up.

// Blocks the start while the keychain may ask the operator to unlock the legacy items.
void AppModel::runKeychainMigration() {
    if (env_.ports.legacySecrets) migrateKeychainItems(*env_.ports.legacySecrets, env_.keychain);
}

void AppModel::decideOnboarding() { settings_->decideOnboarding(); }

// C. Wiring.

void AppModel::wireExtensionStatus() {
    if (extensionManager_) devices_->followExtension(*extensionManager_);
}

void AppModel::wireExtensionLog() {
    if (!extensionManager_) return;
    // Appended from the main queue rather than in place, so log_ isn't touched from whatever
    // context the manager reports in. The line is copied, because the reference may be gone by the
    // time the queued work runs.
    extensionManager_->onLog = [this](const std::string& line) {
        postGuarded(0, [line](AppModel& model) { model.log_.append(line); });
    };
}

void AppModel::attachMainSwitcher() {
    // Custom transitions wake and turn the live sources their tracks name.
    engineHost_->sourceLookup = [this](const std::string& id) {
        // Gives null both for an unknown id and for a source that can't take part in a transition,
        // so the engine host has one case to handle.
        return std::dynamic_pointer_cast<TransitionSource>(library_->sourceWithID(id));
    };
    switcher_->setEngine(engineHost_);
    switcher_->attach();
    // The main switcher alone gets the mixer port; the vertical and studio ones are attached
    // without it. subscribeAudioInputs later has this switcher update its audio sources, so the
    // port must be set by then.
    switcher_->setAudioMixer(mixerPort_);
}

// Steps C4 to C10: the presenter's tick, its ink, the pointer and the presenter's windows.
void AppModel::wirePresenter() { presenting_->wire(); }

void AppModel::attachVerticalAndStudioSwitchers() {
    // Both share the engine host with the main switcher, and with it the source lookup installed
    // in attachMainSwitcher.
    for (auto* switcher : {verticalSwitcher_.get(), studioSwitcher_.get()}) {
        switcher->setEngine(engineHost_);
        switcher->attach();
    }
}

// Step C13.
void AppModel::runMigrations() {
    // The migrations take plain deck ids rather than the store, so the ids are gathered first.
    std::vector<Uuid> decks;
    for (const auto& deck : deckStore_->decks()) decks.push_back(deck.id);
    runOneTimeLayoutMigrations(applicationSupportDirectory(), decks, env_.settings);
    layouts_->bindLayoutsToActiveDeck();
}

// The two canvases never keep a selected layer at the same time.
void AppModel::subscribeSelections() {
    // changed() compares with the value seen last and remembers the new one, so it must run before
    // the test for an empty selection. Were the two swapped, selecting layer A, clearing it and
    // selecting A again would look like no change, and the other canvas would keep its selection.
    auto onVertical = [this] {
        const auto& selected = verticalSwitcher_->selectedLayerID();
        if (!verticalSelection_.changed(selected) || !selected) return;
        // Clearing the main selection makes onMain run in its turn. It finds an empty selection,
        // notes it and returns, so the two handlers don't keep calling each other. The group
        // selection is cleared too, since a group can be selected on the main canvas.
        switcher_->setSelectedLayerID(std::nullopt);
        switcher_->setSelectedGroupID(std::nullopt);
    };
    auto onMain = [this] {
        const auto& selected = switcher_->selectedLayerID();
        if (!mainSelection_.changed(selected) || !selected) return;
        verticalSwitcher_->setSelectedLayerID(std::nullopt);
    };
    connect(verticalSwitcher_.get(), &SwitcherEngine::stateChanged, this, onVertical);
    connect(switcher_.get(), &SwitcherEngine::stateChanged, this, onMain);
    // Applies the rule to what is selected already and fills both trackers. The vertical canvas
    // goes first and therefore wins: if both had a selection, the main one is cleared and onMain
    // then finds nothing to do.
    onVertical();
    onMain();
}

void AppModel::restoreProgramMasterGain() {
    // With no saved gain the mixer keeps the value it started with.
    if (const auto gain = env_.settings.doubleValue(settings_key::progMasterGain))
        audioMixer_->setProgramMasterGain(float(*gain));
    AudioMixerEngine* mixer = audioMixer_.get();
    Settings* settings = &env_.settings;
    // Installed after the saved gain is applied, so restoring it doesn't write it straight back.
    // The handler holds the mixer and the settings instead of the model; the mixer owns the
    // handler, and the settings outlive the model.
    audioMixer_->onMasterChanged = [mixer, settings] {
        settings->setDouble(settings_key::progMasterGain, mixer->programMasterGain());
    };
}

// Saved inputs whose device is absent stay saved until they come back: otherwise one launch
// without the microphone plugged in would forget it for good.
void AppModel::subscribeAudioInputs() {
    // Holds the saved inputs that haven't shown up since the start; publish takes each one out
    // when its channel appears.
    unrestoredInputIDs_ = settings_->savedAudioInputIDs();
    auto publish = [this] {
        auto ids = mixerPort_->removableChannelIDs();
        // With A and B saved and just A present, B stays in the list and is added back below, so
        // both remain saved. Once B appears it leaves the list for good. If the operator removes
        // it later, the next publish saves A alone, because B is no longer taken for an absent
        // device.
        std::erase_if(unrestoredInputIDs_, [&](const std::string& id) {
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        });
        ids.insert(ids.end(), unrestoredInputIDs_.begin(), unrestoredInputIDs_.end());
        // Channel reports that leave the ids as they were stop here, which spares the switcher an
        // update and the settings a write.
        if (!audioInputIDs_.changed(ids)) return;
        switcher_->updateAudioProgramSources();
        env_.settings.setStringArray(settings_key::audioInputIDs, ids);
    };
    mixerPort_->onChannelsChanged = lifetime_.guard(publish);
    // Run once by hand, because the channels present now were added before the handler was
    // installed.
    publish();
}

// The choice is stored as it changes; an output that goes offline keeps its value and so its
// stored UID, and a saved output absent at start is not taken for "none".
void AppModel::subscribeProgramOutput() {
    auto store = [this] {
        const auto uid = mixerPort_->programOutputUID();
        if (!programOutputUID_.changed(uid)) return;
        // Choosing no output removes the key instead of storing an empty text, so a missing key is
        // what "none" looks like at the next start.
        if (uid) {
            env_.settings.setString(settings_key::programOutputUID, *uid);
        } else {
            env_.settings.remove(settings_key::programOutputUID);
        }
    };
    mixerPort_->onProgramOutputChanged = lifetime_.guard(store);
    const auto uid = mixerPort_->programOutputUID();
    // Called to fill the tracker; the result isn't needed. With X saved but absent, uid is empty
    // here: the tracker notes that, nothing is removed, and a later report of "none" counts as
    // unchanged, so X stays stored. If the operator then picks Y and goes back to none, both are
    // real changes and the key is removed.
    programOutputUID_.changed(uid);
    if (uid) env_.settings.setString(settings_key::programOutputUID, *uid);
}

void AppModel::wireProgramFrameAndReplay() {
    // The callback holds shared pointers to the outputs rather than the model, so a frame
    // delivered while the model is being torn down still finds them. An output added to the
    // fan-out should be captured the same way.
    engine_->setOnProgramFrame([recorder = recorder_, ndi = ndiSenderHolder_,
                                iso = isoVideoRecorder_, streaming = streaming_,
                                replay = replay_](const PixelBufferRef& frame, double time) {
        fanOutProgramFrame(frame, time, *recorder, *ndi, *iso, *streaming, *replay);
    });
    audioMixer_->sinks().setReplayAudioSink(
        [replay = replay_](const PcmBuffer& block, double hostTime) {
            replay->appendAudio(block, hostTime);
        });
    // Comes after both feeds are installed, so a replay buffer that gets switched on here receives
    // picture and sound from the start.
    settings_->applyReplayConfiguration();
}

// Step C14: the deck follows the active show from here on.
void AppModel::buildDeck() {
    // Gathers what the deck reads to draw its keys. The entries are positional, so a new one has
    // to go in the place DeckReadView gives it. The lambda at the end subscribes a receiver to the
    // playing sound, the NDI output and the settings, whose changes the view passes on through one
    // callback.
    DeckReadView view{
        *deckStore_,
        *layoutStore_,
        *switcher_,
        *verticalSwitcher_,
        *recording_,
        *streamStore_,
        *streaming_,
        *audioMixer_,
        *mixerPort_,
        *sfxStore_,
        *fireStore_,
        *transitionStore_,
        *cues_,
        presenting_->presenter(),
        presenting_->presenterInk(),
        settings_->prefs(),
        ndi_->ndiSending(),
        sounds_->nowPlayingSFXID(),
        [this](QObject* receiver, std::function<void()> changed) {
            // The receiver is the connection's context, so Qt drops these three links when it is
            // destroyed.
            connect(sounds_.get(), &SoundEffects::nowPlayingSFXIDChanged, receiver, changed);
            connect(ndi_.get(), &NDIController::ndiSendingChanged, receiver, changed);
            connect(settings_.get(), &StudioSettings::settingsChanged, receiver, changed);
        }};
    // The deck gets the actions on layouts, settings, NDI and captures as closures, and works
    // directly with the sounds, recording, cues and presenter. Everything dereferenced here must
    // exist already, which is why the deck is built in a step and not in the initializer list.
    deck_ = std::make_unique<DeckController>(
        DeckController::Engines{*deckStore_, *hotkeys_, *remote_, *audioMixer_, *streamStore_,
                                *streaming_, *transitionStore_, *switcher_, env_.hostClock,
                                env_.mainQueue},
        DeckController::Collaborators{*sounds_, *recording_, *cues_, *presenting_},
        DeckController::Operations{
            [this](const Uuid& layoutID, std::optional<Uuid> transitionID) {
                layouts_->applyLayoutWithTransition(layoutID, transitionID);
            },
            [this](std::optional<TransitionKind> kind) { layouts_->take(*switcher_, kind); },
            [this] { layouts_->punchBlack(*switcher_); },
            [this] { layouts_->punchBRB(*switcher_); },
            [this] { settings_->setVirtualCameraEnabled(!settings_->virtualCameraEnabled()); },
            [this] { ndi_->toggleNDIOutput(); }, [this] { captures_->saveReplay(); },
            [this] { captures_->screenshot(); },
            lifetime_.guard([this] { layouts_->bindLayoutsToActiveDeck(); })},
        std::move(view));
}

// Step C20.
void AppModel::subscribeDeckChanges() { deck_->subscribeDeckChanges(); }

void AppModel::wireOutputSinks() {
    // Delivered on the main queue, so a loop restarts after the mixer's report has returned.
    mixerPort_->onSfxPlayingChanged = [this](bool playing) {
        postGuarded(0, [playing](AppModel& model) { model.sounds_->sfxPlayingChanged(playing); });
    };

    // The streaming engine is shared and may outlive the model, so the token is checked before
    // settings_ is touched. After the model has gone the answer is the 1080 HD size. While it
    // lives the size is read at each call, so a changed canvas is seen the next time the engine
    // asks.
    streaming_->setCanvasSizeProvider([alive = lifetime_.token(), this] {
        const auto size =
            alive.expired() ? dimensions(CanvasSize::hd1080) : dimensions(settings_->canvasSize());
        return std::pair{size.width, size.height};
    });
    engine_->setOnVerticalFrame([streaming = streaming_](const PixelBufferRef& frame, double time) {
        streaming->feedVideoVertical(frame, time);
    });
    // Lets the engine ask whether a stream session uses the vertical canvas. The answer is worked
    // out at each call, so it follows sessions as they start and stop.
    engine_->setVerticalOutputIsLive(
        [streaming = streaming_] { return streaming->hasSessionOn(StreamCanvas::vertical); });
    audioMixer_->sinks().setStreamAudioSink(
        [streaming = streaming_](const PcmBuffer& block, double hostTime) {
            streaming->feedAudio(block, hostTime);
        });

    blackFrame_ = makeVirtualCameraBlackFrame();
    // Without a virtual camera the engine gets no camera sink, and the black frame goes unused by
    // this step.
    if (!sinkClient_) return;
    // Captures a weak reference to the switch together with the client and the black frame, but
    // not the model, because the engine is shared and may hold this sink longer than the model
    // lives.
    engine_->setVcamSink([flag = settings_->virtualCameraSwitch(), client = sinkClient_,
                          black = blackFrame_](const PixelBufferRef& frame, double time) {
        const auto enabled = flag.lock();
        // While the switch is off, a black frame goes out for each program frame with the same
        // time, so programs reading the camera keep getting pictures. The relaxed load is enough
        // because the flag stands alone and guards no other data.
        if (enabled && !enabled->load(std::memory_order_relaxed)) {
            if (black) client->send(black, time);
            return;
        }
        // An empty frame is skipped, and the client isn't called for it.
        if (frame) client->send(frame, time);
    });
}

void AppModel::applyCanvasToEngine() { settings_->applyCanvasToEngine(); }

void AppModel::wireTransitionHooks() {
    // Holds the store itself, so the lookup doesn't depend on the model's lifetime. Transitions
    // are found at the moment of use, which makes edits to the store count for the next one.
    auto lookup = [store = transitionStore_](const Uuid& id) { return store->find(id); };
    switcher_->customTransitionLookup = lookup;
    verticalSwitcher_->customTransitionLookup = lookup;
    // Playing a sound needs sounds_, which belongs to the model, so this hook is guarded, unlike
    // the lookup. It goes to the main and studio switchers; the vertical one gets the lookup
    // alone, so a transition there plays no sound through this path.
    auto sound = lifetime_.guard(
        [this](const TransitionSound& played) { sounds_->playTransitionSound(played); });
    switcher_->playTransitionSound = sound;
    studioSwitcher_->playTransitionSound = sound;
}

// D. Start.

void AppModel::startFrameClock() { engine_->start(); }

void AppModel::startWatchers() {
    watchers_->startStatsTimer();
    devices_->listenForAudioDevices();
    audioRouting_->followSoundServer();
    watchers_->startWatchdogs();
    installDeleteKeyMonitor();
}

void AppModel::startNDI() { watchers_->startNDIDiscovery(); }

void AppModel::refreshAIModels() {
    // Queued, so the constructor doesn't run the refresh itself; if the model is gone before the
    // queue gets to it, the refresh is dropped.
    postGuarded(0, [](AppModel& model) { model.ai_->refreshModels(); });
}

// E. Restore and autosave.

void AppModel::restoreRecordingSettings() { recording_->restoreRecordingSettings(); }

void AppModel::installLayoutSubscriptions() { layouts_->installLayoutSubscriptions(); }

}  // namespace qm
