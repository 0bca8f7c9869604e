/*
 * Holds the Program and Preview scenes and moves Preview to Program through cuts and timed
 * transitions. Setters change state and emit signals; rendering reads the snapshot store through
 * the callbacks given out in attach, so a scene change shows there only after syncSnapshot. A
 * timed take puts an active transition in the store and schedules finishTake, which installs the
 * scenes. With studio mode off, syncSnapshot also copies Preview over Program, except while a
 * layout is loading or a transition runs.
 */
#include "switcher/SwitcherEngine.h"

#include <algorithm>

#include "scene/FiniteValues.h"
#include "switcher/KeyframeSampling.h"

namespace qm {

namespace {

MixerScene emptyScene(std::string name) {
    MixerScene scene;
    scene.name = std::move(name);
    return scene;
}

}  // namespace

SwitcherEngine::SwitcherEngine(Role role, const HostClock& clock, MainQueue& mainQueue)
    : role_(role),
      clock_(clock),
      mainQueue_(mainQueue),
      programScene_(emptyScene("Program")),
      previewScene_(emptyScene("Preview")),
      store_(std::make_shared<SwitcherSnapshotStore>(clock)),
      studioModeFlag_(std::make_shared<std::atomic<bool>>(true)) {}

SwitcherEngine::~SwitcherEngine() = default;

void SwitcherEngine::schedule(double seconds, std::function<void(SwitcherEngine&)> work) {
    // Work receives the switcher as an argument, so the one captured this sits here, under the
    // lifetime guard.
    mainQueue_.postAfter(seconds, lifetime_.guard([this, work = std::move(work)] { work(*this); }));
}

void SwitcherEngine::attach() {
    auto engine = engine_.lock();
    if (!engine) return;
    // The callbacks share ownership of the store instead of capturing this, so they do not depend
    // on the switcher staying alive.
    auto store = store_;
    // Held weakly: once the switcher has gone the lock fails and the preview counts as not live.
    auto live = [flag = std::weak_ptr<std::atomic<bool>>(studioModeFlag_)] {
        auto studioMode = flag.lock();
        return studioMode && !studioMode->load(std::memory_order_acquire);
    };
    auto plan = [store](double t) { return store->programPlan(t); };
    auto preview = [store] { return store->previewPlan(); };
    switch (role_) {
        case Role::main:
            engine->setProgramPlanProvider(plan);
            engine->setPreviewPlanProvider(preview);
            engine->setPreviewIsLive(live);
            break;
        case Role::vertical:
            engine->setVerticalPlanProvider(plan);
            engine->setVerticalPreviewPlanProvider(preview);
            engine->setVerticalPreviewIsLive(live);
            break;
        case Role::studio:
            engine->setStudioPlanProvider([store](double t) { return store->studioPlan(t); });
            break;
    }
}

// --- published state -----------------------------------------------------------------------

void SwitcherEngine::assignProgram(MixerScene scene) {
    programScene_ = std::move(scene);
    emit programSceneChanged();
}

void SwitcherEngine::assignPreview(MixerScene scene) {
    previewScene_ = std::move(scene);
    emit previewSceneChanged();
}

void SwitcherEngine::setTransitioning(bool transitioning) {
    isTransitioning_ = transitioning;
    emit stateChanged();
    emit transitioningChanged(transitioning);
}

void SwitcherEngine::setBrbActive(bool active) {
    brbActive_ = active;
    emit stateChanged();
}

void SwitcherEngine::setLoadedLayoutID(std::optional<Uuid> id) {
    loadedLayoutID_ = id;
    emit stateChanged();
}

void SwitcherEngine::setSelectedTransition(TransitionKind kind) {
    selectedTransition_ = kind;
    emit selectedTransitionChanged();
}

void SwitcherEngine::setSelectedCustomTransition(std::optional<CustomTransition> custom) {
    selectedCustomTransition_ = std::move(custom);
    emit stateChanged();
}

void SwitcherEngine::setTransitionDuration(double seconds) {
    if (!acceptFinite("setTransitionDuration", seconds)) return;
    transitionDuration_ = seconds;
    emit transitionDurationChanged();
}

void SwitcherEngine::setLockAspectRatio(bool locked) {
    lockAspectRatio_ = locked;
    emit lockAspectRatioChanged();
}

void SwitcherEngine::setStudioMode(bool studioMode) {
    studioMode_ = studioMode;
    // Stored before the signal, so the callback from attach already reports the new mode when
    // listeners react. The release pairs with its acquire load.
    studioModeFlag_->store(studioMode, std::memory_order_release);
    emit stateChanged();
    studioModeDidSet();
}

void SwitcherEngine::setSelectedLayerID(std::optional<Uuid> id) {
    selectedLayerID_ = id;
    emit stateChanged();
    emit selectedLayerIDChanged();
    selectedLayerIDDidSet();
}

void SwitcherEngine::setSelectedGroupID(std::optional<Uuid> id) {
    selectedGroupID_ = id;
    emit stateChanged();
}

void SwitcherEngine::setCropEditing(bool editing) {
    const bool wasEditing = cropEditing_;
    // Must change before bakeCrop, whose update syncs the snapshot: with the flag still set,
    // snapshotPreview would publish the uncropped editing view.
    cropEditing_ = editing;
    emit stateChanged();
    if (editing) {
        setMaskEditing(false);
    } else if (wasEditing && !suppressCropBake_) {
        bakeCrop();
    }
    // Needed even without a bake, because snapshotPreview depends on the flag.
    syncSnapshot();
}

void SwitcherEngine::setMaskEditing(bool editing) {
    maskEditing_ = editing;
    emit stateChanged();
}

void SwitcherEngine::setMaskDraft(std::vector<Point> points) {
    maskDraft_ = std::move(points);
    emit stateChanged();
}

void SwitcherEngine::studioModeDidSet() {
    if (!studioMode_) {
        setLoadedLayoutID(std::nullopt);
        // Preview takes over the scene on Program first, so the mirroring in syncSnapshot changes
        // nothing visible. Without this step the unfinished Preview would go straight to Program.
        assignPreview(programScene_);
    }
    store_->setFireInPreview(!studioMode_ && role_ == Role::main);
    syncSnapshot();
}

void SwitcherEngine::selectedLayerIDDidSet() {
    // Clearing the layer selection leaves the group alone; only choosing a layer drops it.
    if (selectedLayerID_) setSelectedGroupID(std::nullopt);
}

// --- loading ---------------------------------------------------------------------------------

void SwitcherEngine::replacePreviewLeavingLayout(const MixerScene& scene) {
    // Comes first, because the callback is handed previewScene_ while that still holds the
    // outgoing layout with its edits.
    notifyLeavingLoadedLayout();
    // No layout id is set while the scene is swapped, so listeners of previewSceneChanged cannot
    // take the new scene for an edit of the old layout.
    setLoadedLayoutID(std::nullopt);
    assignPreview(scene);
    syncSnapshot();
    setLoadedLayoutID(scene.id);
}

void SwitcherEngine::loadLayout(const MixerScene& scene) {
    if (studioMode_) {
        loadSceneToPreview(scene);
        return;
    }
    // With studio mode off the sync would copy the new scene to Program at once and leave take no
    // old picture to move from.
    suppressMirror_ = true;
    replacePreviewLeavingLayout(scene);
    suppressMirror_ = false;
    take();
}

void SwitcherEngine::loadSceneToPreview(const MixerScene& scene) {
    replacePreviewLeavingLayout(scene);
}

void SwitcherEngine::loadLayoutToPreview(const MixerScene& scene) {
    suppressMirror_ = true;
    replacePreviewLeavingLayout(scene);
    suppressMirror_ = false;
}

void SwitcherEngine::setScene(const MixerScene& scene, bool inPreview) {
    if (inPreview) {
        assignPreview(scene);
    } else {
        assignProgram(scene);
    }
    syncSnapshot();
}

// --- taking ----------------------------------------------------------------------------------

void SwitcherEngine::take() {
    // The scene's own transition goes before the selected one, and a custom one before a built-in
    // one. An id or name that cannot be resolved falls through to the next choice, so a take still
    // happens.
    if (const auto& own = previewScene_.transition) {
        if (own->customID && customTransitionLookup) {
            if (auto custom = customTransitionLookup(*own->customID)) {
                takeCustom(*custom);
                return;
            }
        }
        if (own->kind) {
            if (auto kind = transitionKindFromRawValue(*own->kind)) {
                takeBuiltIn(*kind, own->duration);
                return;
            }
        }
    }
    if (selectedCustomTransition_) {
        takeCustom(*selectedCustomTransition_);
        return;
    }
    takeBuiltIn(selectedTransition_, transitionDuration_);
}

void SwitcherEngine::takeBuiltIn(TransitionKind kind, double duration) {
    // A take during a running transition is ignored, not queued.
    if (isTransitioning_) return;
    setBrbActive(false);
    MixerScene old = programScene_;
    // A cut has no duration, so it does at once what finishTake does later for the other kinds.
    if (kind == TransitionKind::cut) {
        assignProgram(previewScene_);
        stageOldProgram(old);
        syncSnapshot();
        updateAudioProgramSources();
        return;
    }
    ActiveTransition transition;
    transition.kind = kind;
    transition.startTime = clock_.now();
    transition.duration = duration;
    const bool fit = kind == TransitionKind::matchMove;
    // Only the transition gets the fitted scenes. The target passed on below is the unfitted
    // Preview, so the changed boxes do not stay after the take.
    transition.from = fit ? fitForMatchMove(programScene_) : programScene_;
    transition.to = fit ? fitForMatchMove(previewScene_) : previewScene_;
    // The target is Preview as it is now; edits made during the transition are not in what
    // finishTake puts on Program.
    startTransition(std::move(transition), duration, {previewScene_, std::move(old)}, false);
}

void SwitcherEngine::takeCustom(const CustomTransition& custom) {
    if (isTransitioning_) return;
    setBrbActive(false);
    ActiveTransition transition = beginCustom(custom, previewScene_);
    currentActiveCustom_ = custom;
    startTransition(std::move(transition), custom.duration, {previewScene_, programScene_}, true);
}

void SwitcherEngine::startTransition(ActiveTransition transition, double duration, TakeTarget take,
                                     bool custom) {
    store_->setActive(std::move(transition));
    setTransitioning(true);
    // Each start takes a new number, and a timer acts only if its number is still the latest.
    const std::int64_t generation = ++transitionGeneration_;
    schedule(duration, [generation, take = std::move(take), custom](SwitcherEngine& self) {
        self.finishTake(generation, take, custom);
    });
}

// The order matters: the new scenes are set and the transition removed before the snapshot is
// published.
void SwitcherEngine::finishTake(std::int64_t generation, const TakeTarget& take, bool custom) {
    if (generation != transitionGeneration_) return;
    assignProgram(take.target);
    stageOldProgram(take.oldProgram);
    store_->setActive(std::nullopt);
    syncSnapshot();
    updateAudioProgramSources();
    // Cleared after the sync, since a running transition holds off mirroring; otherwise Preview
    // edits made meanwhile would replace the target just installed. Listeners also find the final
    // scenes in place.
    setTransitioning(false);
    if (custom) currentActiveCustom_.reset();
}

// In studio mode the two scenes change places, so a second take can bring the old one back. An
// empty old Program leaves Preview untouched.
void SwitcherEngine::stageOldProgram(const MixerScene& oldProgram) {
    if (!studioMode_ || oldProgram.layers.empty()) return;
    notifyLeavingLoadedLayout();
    setLoadedLayoutID(std::nullopt);
    assignPreview(oldProgram);
}

Size SwitcherEngine::canvasSize() const {
    auto engine = engine_.lock();
    // Without an engine a 16:9 shape stands in; canvasAspect uses only the ratio.
    if (!engine) return {16, 9};
    return role_ == Role::vertical ? engine->verticalCanvasSize() : engine->programCanvasSize();
}

MixerScene SwitcherEngine::fitForMatchMove(const MixerScene& scene) const {
    MixerScene fitted = scene;
    // interpolateLayer returns layers with fill on, so a blend from a fill-off layer needs the box
    // that its picture already takes up, or the size would jump.
    for (auto& layer : fitted.layers) layer = fillEquivalentLayer(layer);
    return fitted;
}

// --- synchronisation -------------------------------------------------------------------------

void SwitcherEngine::syncSnapshot() {
    // Emits programSceneChanged each time it mirrors, even if the scene is the same.
    if (!studioMode_ && !suppressMirror_ && !isTransitioning_) assignProgram(previewScene_);
    store_->setScenes(programScene_, snapshotPreview());
}

// While a crop is edited, the selected layer shows its whole source, fitted in its box, so the
// parts cut away can be brought back. This happens on a copy; the stored crop stays as it is.
MixerScene SwitcherEngine::snapshotPreview() const {
    if (!cropEditing_ || !selectedLayerID_) return previewScene_;
    auto it = std::find_if(previewScene_.layers.begin(), previewScene_.layers.end(),
                           [&](const LayerState& l) { return l.id == *selectedLayerID_; });
    if (it == previewScene_.layers.end()) return previewScene_;
    MixerScene shown = previewScene_;
    // The iterator belongs to previewScene_, so its index is used to find the same layer in the
    // copy.
    auto& layer = shown.layers[static_cast<std::size_t>(it - previewScene_.layers.begin())];
    layer.cropRect = {{0, 0}, {1, 1}};
    layer.fill = false;
    return shown;
}

void SwitcherEngine::updateAudioProgramSources() {
    auto mixer = audioMixer_.lock();
    if (!mixer) return;
    // A set, so a source used by several layers is passed once. Hidden layers count too.
    std::set<std::string> sources;
    for (const auto& layer : programScene_.layers) sources.insert(layer.sourceID);
    mixer->applyAudioFollowsVideo(sources);
}

void SwitcherEngine::notifyLeavingLoadedLayout() {
    if (loadedLayoutID_ && onLeavingLoadedLayout) {
        onLeavingLoadedLayout(*loadedLayoutID_, previewScene_);
    }
}

bool SwitcherEngine::isPreviewLive() const { return !studioMode_; }

// --- custom transition sources ---------------------------------------------------------------

void SwitcherEngine::wakeTransitionSources(const CustomTransition& custom) {
    auto engine = engine_.lock();
    if (!engine) return;
    for (const auto& track : custom.tracks) {
        if (auto source = engine->transitionSource(track.sourceID)) source->wakeForTransition();
    }
}

ActiveTransition SwitcherEngine::beginCustom(const CustomTransition& custom, const MixerScene& to) {
    wakeTransitionSources(custom);
    playSounds(custom);
    ActiveTransition transition;
    // Read after the sources are woken and the sounds started, so time spent there does not
    // shorten the transition.
    transition.startTime = clock_.now();
    transition.duration = custom.duration;
    transition.from = programScene_;
    transition.to = to;
    transition.custom = custom;
    transition.poseUpdate = makePoseUpdate(custom);
    return transition;
}

// Builds a function that turns sources to the yaw and pitch for progress p. It is empty when there
// is no engine or nothing to turn.
PoseUpdate SwitcherEngine::makePoseUpdate(const CustomTransition& custom) {
    auto engine = engine_.lock();
    if (!engine) return {};
    struct Posed {
        std::shared_ptr<TransitionSource> source;
        std::vector<TransitionKeyframe> keyframes;
    };
    std::vector<Posed> posed;
    for (const auto& track : custom.tracks) {
        const bool turns =
            std::any_of(track.keyframes.begin(), track.keyframes.end(),
                        [](const auto& k) { return k.yawDeg != 0 || k.pitchDeg != 0; });
        // A track with no yaw or pitch anywhere leaves its source's pose alone instead of forcing
        // it to zero.
        if (!turns) continue;
        auto source = engine->transitionSource(track.sourceID);
        if (!source || !source->acceptsPose()) continue;
        // Sorted once here, so the keyframes need no sorting at each update.
        posed.push_back({std::move(source), sortedByTime(track.keyframes)});
    }
    if (posed.empty()) return {};
    // The closure owns its keyframes and shares the sources, which keeps both alive as long as the
    // transition holds it.
    return [posed = std::move(posed)](float p) {
        for (const auto& [source, keyframes] : posed) {
            const auto [yaw, pitch] = sampleYawPitch(keyframes, p);
            source->setPose(yaw, pitch, false);
        }
    };
}

void SwitcherEngine::playSounds(const CustomTransition& custom) {
    // The hook is optional; without it the transition runs silently.
    if (!playTransitionSound) return;
    for (const auto& sound : custom.sounds) playTransitionSound(sound);
}

}  // namespace qm
