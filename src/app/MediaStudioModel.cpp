/*
 * Keeps the studio's stage and the selected asset's cue in step by copying one layer back and
 * forth. stageSelectedAsset builds a scene from the cue and puts it on the studio switcher;
 * saveStageIntoCue finds the layer again by source id and writes it into the cue. The selection
 * setters change state_ at once but queue their handlers, so the rest of the calling action runs
 * before them. Actions that take the asset off the stage save first, while its layer is still
 * there. While the builder pane is open, an emptied selection leaves the stage to the builder.
 */
#include "app/MediaStudioModel.h"

#include <algorithm>

#include "app/AppModel.h"
#include "app/CueController.h"
#include "control/deck/DeckStore.h"
#include "media/FireGraphicStore.h"
#include "scene/BaseSource.h"
#include "scene/MixerScene.h"
#include "sources/OverlayItem.h"
#include "sources/OverlayStore.h"
#include "sources/Text3DSource.h"
#include "switcher/CustomTransition.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

namespace qm {

namespace {

// The name differs from kBuildSceneName, which is what lets saveStageIntoCue accept this scene.
MixerScene stageScene() {
    MixerScene scene;
    scene.id = Uuid::generate();
    scene.name = "Studio";
    return scene;
}

// The asset's layer as its cue places it: the saved look at the cue's place without move times,
// a new layer at the cue's place, or a default layer without a cue.
LayerState stagedLayer(const std::string& sourceID, const std::optional<FireGraphic>& cue) {
    if (!cue) return LayerState(sourceID);
    LayerState layer = cue->state ? *cue->state : LayerState(sourceID);
    layer.sourceID = sourceID;
    layer.center = cue->center;
    layer.size = cue->size;
    layer.animation.enterAt.reset();
    layer.animation.exitAt.reset();
    return layer;
}

}  // namespace

MediaStudioModel::MediaStudioModel(AppModel& model, MainQueue& mainQueue)
    : model_(model), mainQueue_(mainQueue) {
    // Each change restarts the delay, so a run of changes is saved once at its end: changes at 0 s
    // and 0.3 s give one save at 0.8 s.
    connect(&model_.studioSwitcher(), &SwitcherEngine::previewSceneChanged, this, [this] {
        if (settle_) mainQueue_.cancel(*settle_);
        settle_ = mainQueue_.postAfter(kSettleDelay, [this] {
            settle_.reset();
            stageSettled();
        });
    });
}

MediaStudioModel::~MediaStudioModel() {
    // The queued callbacks capture this, so one left in the queue would run on a destroyed object.
    for (auto* token : {&settle_, &selectionRun_, &cueRun_}) {
        if (*token) mainQueue_.cancel(**token);
    }
}

void MediaStudioModel::setSelectedID(std::optional<std::string> id) {
    // Only the first call before the handler runs records where the selection started. Going from
    // A to B to C in one action gives a single handler call with A and C; going from A to B and
    // back to A gives none.
    if (!selectionFrom_) selectionFrom_ = state_.selectedID;
    state_.selectedID = std::move(id);
    emit stateChanged();
    if (selectionRun_) return;
    selectionRun_ = mainQueue_.postAfter(0, [this] {
        selectionRun_.reset();
        const auto previous = *selectionFrom_;
        selectionFrom_.reset();
        if (previous != state_.selectedID) selectionChanged(previous, state_.selectedID);
    });
}

void MediaStudioModel::setSelectedCueID(std::optional<Uuid> id) {
    if (!cueFrom_) cueFrom_ = state_.selectedCueID;
    state_.selectedCueID = id;
    emit stateChanged();
    if (cueRun_) return;
    cueRun_ = mainQueue_.postAfter(0, [this] {
        cueRun_.reset();
        const auto previous = *cueFrom_;
        cueFrom_.reset();
        selectedCueChanged(previous, state_.selectedCueID);
    });
}

void MediaStudioModel::setPane(StudioPane pane) {
    state_.pane = pane;
    emit stateChanged();
}

void MediaStudioModel::setSearch(const QString& search) {
    state_.search = search;
    emit stateChanged();
}

void MediaStudioModel::setLibFilter(LibFilter filter) {
    state_.libFilter = filter;
    emit stateChanged();
}

void MediaStudioModel::setCreateMode(CreateMode mode) {
    state_.createMode = mode;
    emit stateChanged();
}

std::optional<FireGraphic> MediaStudioModel::cueForAsset(const std::string& sourceID) const {
    return qm::cueForAsset(model_, state_, sourceID);
}

// Detaches the stage from a loaded layout before the scene changes: the notice goes out while the
// layout id and the old scene are still in place, and the id is cleared before the new scene
// arrives.
void MediaStudioModel::putOnStage(const MixerScene& scene) {
    SwitcherEngine& stage = model_.studioSwitcher();
    stage.notifyLeavingLoadedLayout();
    stage.setLoadedLayoutID(std::nullopt);
    stage.setScene(scene, true);
}

// With no selected source the scene stays empty and still replaces what was staged, so this also
// serves to empty the stage. The layer is selected only once its scene is on the stage.
void MediaStudioModel::stageSelectedAsset() {
    MixerScene scene = stageScene();
    const auto source = selectedSource(model_, state_);
    if (source) scene.layers.push_back(stagedLayer(source->id(), cueForAsset(source->id())));
    putOnStage(scene);
    if (source) model_.studioSwitcher().setSelectedLayerID(scene.layers.front().id);
}

// Writes the asset's stage layer into a cue: the one with cueID, or the one cueForAsset picks when
// no id is given. A missing source, cue or layer ends the call quietly, so callers needn't check
// what is on the stage.
void MediaStudioModel::saveStageIntoCue(const std::string& sourceID, std::optional<Uuid> cueID) {
    const MixerScene& preview = model_.studioSwitcher().previewScene();
    // A builder track may use the same source, and its placement there belongs to the transition,
    // not to the cue.
    if (preview.name == kBuildSceneName) return;
    if (!model_.library().sourceWithID(sourceID)) return;
    // Only a cue of this asset takes its layer: a cue id left over from another asset falls back
    // to this asset's own cue.
    const auto cues = cuesUsing(model_, sourceID);
    std::optional<FireGraphic> cue;
    if (cueID) {
        const auto named = std::find_if(cues.begin(), cues.end(),
                                        [&](const FireGraphic& c) { return c.id == *cueID; });
        if (named == cues.end()) return;
        cue = *named;
    } else {
        cue = cueForAsset(sourceID);
    }
    if (!cue) return;
    const auto layer = std::find_if(preview.layers.begin(), preview.layers.end(),
                                    [&](const LayerState& l) { return l.sourceID == sourceID; });
    if (layer == preview.layers.end()) return;
    // An unchanged layer causes no store write, which matters because stageSettled comes here even
    // when staging was the only change. A cue without a saved look counts as changed even at the
    // same place.
    if (cue->center == layer->center && cue->size == layer->size && cue->state == *layer) return;
    cue->center = layer->center;
    cue->size = layer->size;
    cue->state = *layer;
    (void)model_.fireStore().upsert(*cue);
}

void MediaStudioModel::saveSelectedAsset() {
    if (state_.selectedID) saveStageIntoCue(*state_.selectedID, std::nullopt);
}

// Works from the draft's tracks, so clearStage calls it before resetting the draft. Tracks whose
// source isn't a 3D text are passed over.
void MediaStudioModel::releaseHeldPoses() {
    for (const auto& track : draft_.tracks()) {
        if (auto text = model_.library().text3DSourceWithID(track.sourceID)) text->releasePose();
    }
}

void MediaStudioModel::setWakeIDs(const std::optional<std::string>& id) {
    std::set<std::string> ids;
    if (id) ids.insert(*id);
    model_.library().setStudioWakeIDs(std::move(ids));
}

void MediaStudioModel::clearStage() {
    // Comes first because it needs both selectedID and the asset's layer on the stage, and the
    // steps below remove both.
    saveSelectedAsset();
    SwitcherEngine& stage = model_.studioSwitcher();
    stage.endCustomTransitionPreview();
    state_.pane = StudioPane::none;
    releaseHeldPoses();
    draft_.reset();
    // Cleared here, not through the change handlers: the stage was saved above.
    selectionFrom_.reset();
    cueFrom_.reset();
    state_.selectedID.reset();
    state_.selectedCueID.reset();
    setWakeIDs(std::nullopt);
    stage.setSelectedLayerID(std::nullopt);
    putOnStage(stageScene());
    emit stateChanged();
}

bool MediaStudioModel::isCueOnDeck(const Uuid& cueID) const {
    // The deck a new tile lands on: the one the active id names, else the first.
    const Deck* deck = model_.deckStore().activeDeck();
    if (!deck) return false;
    return std::any_of(deck->tiles.begin(), deck->tiles.end(), [&](const DeckTile& tile) {
        return tile.action == DeckAction::withID(DeckAction::Case::fireGraphic, cueID);
    });
}

// The builder pane is checked first because openBuilder leaves selectedID set, and the asset's cue
// would otherwise be named while the builder is open.
QString MediaStudioModel::stageSubtitle() const {
    if (state_.pane == StudioPane::builder) return QStringLiteral("transition stages edit here");
    if (!state_.selectedID) return {};
    const auto cue = cueForAsset(*state_.selectedID);
    if (!cue) return {};
    return QStringLiteral("editing cue “") + QString::fromStdString(cue->name) +
           QStringLiteral("”");
}

void MediaStudioModel::selectionChanged(const std::optional<std::string>& previous,
                                        const std::optional<std::string>& next) {
    // Saved before anything below changes, while selectedCueID still holds the choice made for the
    // previous asset.
    if (previous) saveStageIntoCue(*previous, std::nullopt);
    if (next && state_.pane == StudioPane::builder) {
        state_.pane = StudioPane::none;
        releaseHeldPoses();
    }
    model_.studioSwitcher().endCustomTransitionPreview();
    // The cue of the previous asset is not written into by the cue change this causes.
    cueFrom_.reset();
    // The queued run reads *cueFrom_, which was just reset, so it has to go as well.
    if (cueRun_) {
        mainQueue_.cancel(*cueRun_);
        cueRun_.reset();
    }
    state_.selectedCueID.reset();
    setWakeIDs(next);
    // An empty selection with the builder open is how openTransition and openBuilderFromStage hand
    // over the stage; staging here would replace the builder's scene with an empty one.
    if (next || state_.pane != StudioPane::builder) stageSelectedAsset();
    emit stateChanged();
}

void MediaStudioModel::selectedCueChanged(const std::optional<Uuid>& previous,
                                          const std::optional<Uuid>& next) {
    if (!state_.selectedID || previous == next) return;
    // The stage shows the cue chosen before, or without one the asset's first.
    std::optional<Uuid> staged = previous;
    if (!staged) {
        const auto cues = cuesUsing(model_, *state_.selectedID);
        if (!cues.empty()) staged = cues.front().id;
    }
    if (staged) saveStageIntoCue(*state_.selectedID, staged);
    // Only after the save: restaging replaces the layer that the old cue's placement is read from.
    stageSelectedAsset();
}

void MediaStudioModel::stageSettled() { saveSelectedAsset(); }

// Rebuilds the stage from the selection that studioDisappeared left in state_. A builder left open
// is closed, as the asset's scene takes the stage.
void MediaStudioModel::studioAppeared() {
    shown_ = true;
    model_.studioSwitcher().endCustomTransitionPreview();
    if (state_.pane == StudioPane::builder) state_.pane = StudioPane::none;
    setWakeIDs(state_.selectedID);
    stageSelectedAsset();
    emit stateChanged();
}

void MediaStudioModel::studioDisappeared() {
    if (!shown_) return;
    shown_ = false;
    saveSelectedAsset();
    setWakeIDs(std::nullopt);
    model_.studioSwitcher().endCustomTransitionPreview();
    putOnStage(stageScene());
}

void MediaStudioModel::openBuilder() {
    saveSelectedAsset();
    state_.pane = StudioPane::builder;
    // Raised by one so that the value differs from the last even when the draft itself hasn't
    // changed, as on a plain reopening.
    draft_.setRestageToken(draft_.restageToken() + 1);
    emit stateChanged();
}

void MediaStudioModel::closeBuilder() {
    state_.pane = StudioPane::none;
    stageSelectedAsset();
    emit stateChanged();
}

void MediaStudioModel::paneDragChanged(double translation) {
    // translation counts from the start of the drag, so the starting height is kept on the first
    // event; using the current height each time would add the same movement repeatedly. A negative
    // translation makes the pane taller: from 300, -50 gives 350, while 200 gives 100 and is
    // clamped to 140.
    if (!state_.builderDragStart) state_.builderDragStart = state_.builderHeight;
    state_.builderHeight =
        std::clamp(*state_.builderDragStart - translation, kMinPaneHeight, kMaxPaneHeight);
    emit stateChanged();
}

void MediaStudioModel::paneDragEnded() { state_.builderDragStart.reset(); }

void MediaStudioModel::assetAdded(const std::string& id) {
    if (state_.pane != StudioPane::builder) {
        setSelectedID(id);
        return;
    }
    const Uuid track = draft_.addTrack(id);
    // The new track's id also serves as the id of its layer on the stage.
    model_.studioSwitcher().setSelectedLayerID(track);
    draft_.setRestageToken(draft_.restageToken() + 1);
    emit stateChanged();
}

void MediaStudioModel::addPickedFile(
    const std::filesystem::path& file,
    std::string (SourceLibrary::*add)(const std::filesystem::path&)) {
    assetAdded((model_.library().*add)(file));
}

void MediaStudioModel::addRTSP(const std::string& url, const std::string& name) {
    if (const auto id = model_.library().addRTSPSource(url, name)) assetAdded(*id);
}

void MediaStudioModel::setShowImagePicker(bool shown) {
    state_.showImagePicker = shown;
    emit stateChanged();
}

void MediaStudioModel::setShowClipPicker(bool shown) {
    state_.showClipPicker = shown;
    emit stateChanged();
}

void MediaStudioModel::setShowRTSPSheet(bool shown) {
    state_.showRTSPSheet = shown;
    emit stateChanged();
}

void MediaStudioModel::selectStageLayer(const Uuid& id) {
    model_.studioSwitcher().setSelectedLayerID(id);
}

void MediaStudioModel::moveTrack(const Uuid& trackID, int delta) {
    draft_.moveTrack(trackID, delta);
    draft_.setRestageToken(draft_.restageToken() + 1);
}

void MediaStudioModel::removeTrack(const Uuid& trackID) {
    const auto& tracks = draft_.tracks();
    const auto track = std::find_if(tracks.begin(), tracks.end(),
                                    [&](const BuilderTrack& t) { return t.id == trackID; });
    if (track == tracks.end()) return;
    // The source id is read through the iterator before removeTrack changes the list it points
    // into.
    if (auto text = model_.library().text3DSourceWithID(track->sourceID)) text->releasePose();
    draft_.removeTrack(trackID);
    draft_.setRestageToken(draft_.restageToken() + 1);
}

void MediaStudioModel::beginRename(const std::string& id) {
    state_.renamingID = id;
    state_.renameText = QString::fromStdString(model_.library().displayNameForSource(id));
    emit stateChanged();
}

void MediaStudioModel::setRenameText(const QString& text) { state_.renameText = text; }

void MediaStudioModel::commitRename() {
    if (state_.renamingID)
        model_.library().renameSource(*state_.renamingID, state_.renameText.toStdString());
    // Also the normal way out: it closes the alert by clearing the id. renameText stays until
    // beginRename overwrites it.
    cancelRename();
}

void MediaStudioModel::cancelRename() {
    state_.renamingID.reset();
    emit stateChanged();
}

void MediaStudioModel::requestDelete(const std::string& id) {
    const auto source = model_.library().sourceWithID(id);
    if (!source) return;
    auto usages = model_.library().usesOfSource(id);
    if (!usages.empty()) {
        state_.deletingID = id;
        state_.deletingUsages = std::move(usages);
        emit stateChanged();
        return;
    }
    removeAsset(id);
}

void MediaStudioModel::deleteOverlay(const Uuid& id) {
    std::vector<std::string> usages;
    for (const auto& cue : cuesUsing(model_, overlaySourceID(id)))
        usages.push_back("Deck cue “" + cue.name + "”");
    if (usages.empty()) {
        model_.overlayStore().remove(id);
        return;
    }
    state_.deletingOverlayID = id;
    state_.deletingUsages = std::move(usages);
    emit stateChanged();
}

void MediaStudioModel::confirmDelete() {
    // Copied before cancelDelete clears them. The alert is closed first, so its stateChanged comes
    // before the removal.
    const auto id = state_.deletingID;
    const auto overlay = state_.deletingOverlayID;
    cancelDelete();
    if (overlay) model_.overlayStore().remove(*overlay);
    if (id) removeAsset(*id);
}

void MediaStudioModel::removeAsset(const std::string& id) {
    const auto source = model_.library().sourceWithID(id);
    if (!source) return;
    if (state_.selectedID == id) {
        // Saved now because the queued selection handler runs after the source has been removed,
        // and saveStageIntoCue then returns early.
        saveSelectedAsset();
        setSelectedID(std::nullopt);
    }
    model_.library().removeSource(source);
}

void MediaStudioModel::cancelDelete() {
    state_.deletingID.reset();
    state_.deletingOverlayID.reset();
    state_.deletingUsages.clear();
    emit stateChanged();
}

void MediaStudioModel::rehearseTransition(const CustomTransition& transition) {
    model_.studioSwitcher().previewCustomTransition(transition);
}

void MediaStudioModel::openTransition(const CustomTransition& transition) {
    // The builder's scene replaces the staged asset before the selection handler would save it.
    saveSelectedAsset();
    // Set before the queued selection handler runs: with the pane open and no selection, it leaves
    // the stage alone.
    state_.pane = StudioPane::builder;
    setSelectedID(std::nullopt);
    if (draft_.editingID() != transition.id) draft_.load(transition);
    draft_.setRestageToken(draft_.restageToken() + 1);
    emit stateChanged();
}

void MediaStudioModel::useAsTakeTransition(const CustomTransition& transition) {
    model_.switcher().setSelectedCustomTransition(transition);
}

void MediaStudioModel::deleteTransition(const Uuid& id) {
    // Edits a copy and hands the whole list back; an unknown id writes the same list again.
    auto transitions = model_.transitionStore().transitions();
    std::erase_if(transitions, [&](const CustomTransition& t) { return t.id == id; });
    model_.transitionStore().setTransitions(std::move(transitions));
}

void MediaStudioModel::addDeckTile(const DeckAction& action) { model_.deckStore().addTile(action); }

void MediaStudioModel::stageOverlay(const OverlayItem& overlay) {
    model_.library().addOverlaySource(overlay);
    assetAdded(overlaySourceID(overlay.id));
}

void MediaStudioModel::newTransition() {
    saveSelectedAsset();
    draft_.reset();
    state_.pane = StudioPane::builder;
    emit stateChanged();
}

void MediaStudioModel::duplicateAsCut(const std::string& id) {
    if (const auto copy = model_.library().duplicateClip(id)) setSelectedID(*copy);
}

void MediaStudioModel::makeCueFromItem(const std::string& id) {
    // The handler this queues runs after the cue below is made, so the cue already exists when the
    // asset is staged.
    setSelectedID(id);
    (void)model_.cues().makeDeckCueFromMedia(id, true, false);
}

void MediaStudioModel::toggleCueFire(const std::string& sourceID) {
    // Saved first so that the cue fires with the placement seen on the stage; the cue is then
    // looked up afresh.
    saveStageIntoCue(sourceID, std::nullopt);
    const auto cue = cueForAsset(sourceID);
    if (!cue) return;
    CueController& cues = model_.cues();
    if (cues.activeFireIDs().contains(cue->id))
        cues.dismissFireGraphic(cue->id);
    else
        cues.fireGraphic(cue->id);
}

void MediaStudioModel::makeDeckCue(const std::string& sourceID) {
    (void)model_.cues().makeDeckCueFromMedia(sourceID, true, false);
    saveStageIntoCue(sourceID, std::nullopt);
}

void MediaStudioModel::newCue(const std::string& sourceID) {
    const Uuid made = model_.cues().makeDeckCueFromMedia(sourceID, true, false);
    // When another cue was chosen before, the queued handler writes the stage into that one, so
    // the new cue gets its placement from the direct save below.
    setSelectedCueID(made);
    saveStageIntoCue(sourceID, made);
}

void MediaStudioModel::openCueSettings(const FireGraphic& cue) {
    model_.cues().setPendingFireGraphicEdit(cue);
}

void MediaStudioModel::addStagedAsLayer(const std::string& sourceID) {
    const auto& layers = model_.studioSwitcher().previewScene().layers;
    const auto staged = std::find_if(layers.begin(), layers.end(),
                                     [&](const LayerState& l) { return l.sourceID == sourceID; });
    LayerState layer = staged != layers.end() ? *staged : LayerState(sourceID);
    // A copied layer still has the stage layer's id; a new one keeps the two apart, also when the
    // same asset is added twice.
    layer.id = Uuid::generate();
    model_.layouts().editingSwitcher().addLayer(layer);
}

void MediaStudioModel::openBuilderFromStage() {
    const auto staged = state_.selectedID;
    if (staged) {
        saveStageIntoCue(*staged, std::nullopt);
        // A draft that has tracks is kept as it is, without adding the asset. One without tracks
        // is reset before the asset goes in as its first.
        if (draft_.tracks().empty()) {
            draft_.reset();
            (void)draft_.addTrack(*staged);
        }
    }
    state_.pane = StudioPane::builder;
    setSelectedID(std::nullopt);
    draft_.setRestageToken(draft_.restageToken() + 1);
    emit stateChanged();
}

}  // namespace qm
