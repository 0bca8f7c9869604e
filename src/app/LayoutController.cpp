/*
 * Puts saved layouts on the main and vertical switchers and writes edits of their previews back to
 * the store. Each switcher's loaded layout ID ties the two together: it names the layout that
 * saves go to, and without one nothing is saved, so it has to be cleared before unrelated content
 * arrives. In studio mode applying a layout only fills the previews and leaves a pending
 * transition and a pending vertical take, which the next take of the main switcher uses up.
 * Autosaving starts with installLayoutSubscriptions, which hooks the preview changes of both
 * switchers.
 */
#include "app/LayoutController.h"

#include <algorithm>
#include <unordered_map>

#include "app/LayoutStore.h"
#include "app/StudioSettings.h"
#include "base/MainQueue.h"
#include "control/deck/DeckStore.h"
#include "render/CompositorEngine.h"
#include "scene/TransitionKind.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

namespace qm {

namespace {
// Holds back saves of ordinary edits; a change in the list of layers is saved without this wait.
constexpr double kLayoutAutosaveDebounce = 0.2;

bool isVerticalOnly(const MixerScene& scene) {
    // A scene with no layers and no vertical design is not vertical-only: applying it still loads
    // the empty scene on the main canvas.
    return scene.layers.empty() && scene.verticalLayers.has_value();
}

// Order counts, so restacking layers is a change of structure, while moving or resizing one is
// not.
std::vector<Uuid> layerStructure(const MixerScene& scene) {
    std::vector<Uuid> ids;
    for (const auto& layer : scene.layers) ids.push_back(layer.id);
    return ids;
}

void copyPreviewLayer(const SwitcherEngine& from, SwitcherEngine& to, const Uuid& layerID) {
    const auto& layers = from.previewScene().layers;
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [&](const LayerState& layer) { return layer.id == layerID; });
    if (found != layers.end()) to.addLayer(*found);
}
}  // namespace

LayoutController::LayoutController(Engines engines, const StudioSettings& settings, Show show,
                                   MainQueue& mainQueue)
    : engines_(engines), settings_(settings), show_(std::move(show)), mainQueue_(mainQueue) {}

// Takes and punches.

void LayoutController::take(SwitcherEngine& switcher, std::optional<TransitionKind> kind) {
    std::optional<CustomTransition> custom;
    // A kind named by the caller wins over the transition remembered from
    // applyLayoutWithTransition. If that transition has since been deleted, the lookup finds
    // nothing and a plain take follows.
    if (!kind && &switcher == &engines_.main && pendingTakeTransition_)
        custom = engines_.transitionStore.find(*pendingTakeTransition_);
    pendingTakeTransition_.reset();
    takeWith(switcher, custom, kind);
    // A vertical scene previewed along with a layout goes out with the main take, using the same
    // transition; the flag makes that happen once.
    if (&switcher == &engines_.main && verticalTakePending_) {
        verticalTakePending_ = false;
        takeWith(engines_.vertical, custom, kind);
    }
    emit layoutStateChanged();
}

void LayoutController::takeWith(SwitcherEngine& switcher,
                                const std::optional<CustomTransition>& custom,
                                std::optional<TransitionKind> kind) {
    if (custom) {
        switcher.takeCustom(*custom);
    } else if (!kind) {
        switcher.take();
    } else {
        // A cut has no length; other kinds run for the duration set on the switcher being taken.
        switcher.takeBuiltIn(*kind,
                             *kind == TransitionKind::cut ? 0 : switcher.transitionDuration());
    }
}

void LayoutController::punchBlack(SwitcherEngine& switcher) {
    const auto blackID = show_.blackStill();
    if (!blackID) return;
    MixerScene black;
    black.name = "Black";
    black.layers = {LayerState(*blackID)};
    // The order protects the saved layout: the switcher is told while the layout is still loaded
    // and in preview, then the ID is cleared, so the black scene cannot be autosaved over it.
    switcher.notifyLeavingLoadedLayout();
    switcher.setLoadedLayoutID(std::nullopt);
    switcher.setScene(black, true);
    switcher.takeBuiltIn(TransitionKind::cut, 0);
}

void LayoutController::punchBRB(SwitcherEngine& switcher) {
    // The chosen mute source comes first, then the show's first still; with neither, nothing
    // happens.
    const auto sourceID = muteSourceID_ ? muteSourceID_ : show_.firstStillID();
    if (!sourceID) return;
    switcher.toggleBRB(*sourceID, show_.displayName(*sourceID));
}

// Applying layouts.

void LayoutController::applyLayout(const MixerScene& scene) {
    auto& main = engines_.main;
    auto& vertical = engines_.vertical;
    // A vertical-only layout leaves the main canvas as it is, instead of emptying it.
    if (settings_.layoutSyncHorizontal() && !isVerticalOnly(scene)) main.loadLayout(scene);
    if (settings_.layoutSyncVertical()) {
        if (const auto verticalScene = scene.verticalScene()) {
            // The main switcher's studio mode decides for both canvases, so the vertical one never
            // goes out ahead of a main take.
            if (main.studioMode()) {
                vertical.loadLayoutToPreview(*verticalScene);
                verticalTakePending_ = true;
            } else {
                vertical.loadLayout(*verticalScene);
            }
        } else {
            // The vertical picture stays, but it no longer belongs to a layout, so further edits
            // are not written into the one loaded before.
            vertical.setLoadedLayoutID(std::nullopt);
        }
    }
    verticalScratchPinned_ = false;
    emit layoutStateChanged();
}

void LayoutController::applyLayoutWithTransition(const Uuid& layoutID,
                                                 std::optional<Uuid> transitionID) {
    const auto* found = engines_.layoutStore.layout(layoutID);
    if (!found) return;
    // A copy, because loading can save the layout being left into the store, which may invalidate
    // the pointer.
    const MixerScene layout = *found;
    const auto custom = transitionID ? engines_.transitionStore.find(*transitionID) : std::nullopt;
    // No transition, or one that is no longer in the store, means a plain apply; a transition
    // remembered earlier must not colour the next take.
    if (!custom) {
        pendingTakeTransition_.reset();
        applyLayout(layout);
        return;
    }
    auto& main = engines_.main;
    auto& vertical = engines_.vertical;
    // Both canvases go to preview even outside studio mode, since the custom transition then takes
    // them from there.
    if (settings_.layoutSyncHorizontal() && !isVerticalOnly(layout))
        main.loadLayoutToPreview(layout);
    bool verticalLoaded = false;
    if (settings_.layoutSyncVertical()) {
        if (const auto verticalScene = layout.verticalScene()) {
            vertical.loadLayoutToPreview(*verticalScene);
            verticalLoaded = true;
        }
    }
    if (main.studioMode()) {
        // Keeps the ID, not the transition, so the take looks it up afresh and uses its state at
        // that moment.
        pendingTakeTransition_ = transitionID;
        verticalTakePending_ = verticalLoaded;
    } else {
        main.takeCustom(*custom);
        if (verticalLoaded) vertical.takeCustom(*custom);
    }
    verticalScratchPinned_ = false;
    emit layoutStateChanged();
}

// Saving canvases as layouts.

void LayoutController::writeLoadedLayout(SwitcherEngine& switcher, const Uuid& layoutID,
                                         const MixerScene& scene) {
    // The role picks the half of the saved layout that is written: the vertical design, or the
    // main content.
    if (switcher.role() == SwitcherEngine::Role::vertical)
        engines_.layoutStore.setVerticalDesign(layoutID, scene);
    else
        engines_.layoutStore.updateContent(layoutID, scene);
}

void LayoutController::updateLoadedLayout(SwitcherEngine& switcher) {
    if (const auto id = switcher.loadedLayoutID())
        writeLoadedLayout(switcher, *id, switcher.previewScene());
}

void LayoutController::saveCanvasAsLayout(const std::string& name, SwitcherEngine& switcher) {
    MixerScene scene = switcher.previewScene();
    if (switcher.role() == SwitcherEngine::Role::vertical) {
        // The canvas keeps its layers in `layers`, but a saved vertical design lives in
        // `verticalLayers`. Leaving `layers` empty is what makes isVerticalOnly recognise the
        // layout later.
        MixerScene verticalOnly;
        verticalOnly.name = name;
        verticalOnly.verticalLayers = scene.layers;
        verticalOnly.verticalGroups = scene.groups;
        scene = std::move(verticalOnly);
    }
    auto& store = engines_.layoutStore;
    store.add(scene, name);
    // Counts on the store appending: the last layout is taken as the new one and becomes loaded,
    // so later edits are saved into it.
    if (!store.layouts().empty()) switcher.setLoadedLayoutID(store.layouts().back().id);
}

bool LayoutController::loadedLayoutHasChanges(const SwitcherEngine& switcher) const {
    const auto id = switcher.loadedLayoutID();
    const auto* layout = id ? engines_.layoutStore.layout(*id) : nullptr;
    // With no layout loaded, or one that is gone from the store, there is nothing to differ from.
    if (!layout) return false;
    const auto& preview = switcher.previewScene();
    if (switcher.role() == SwitcherEngine::Role::vertical) {
        // A missing design compares as empty, so an empty vertical canvas does not count as a
        // change. Audio is compared for the main canvas only.
        return layout->verticalLayers.value_or(std::vector<LayerState>{}) != preview.layers ||
               layout->verticalGroups.value_or(std::vector<LayerGroup>{}) != preview.groups;
    }
    return layout->layers != preview.layers || layout->groups != preview.groups ||
           layout->audio != preview.audio;
}

void LayoutController::addVerticalDesign(const Uuid& layoutID) {
    const auto* layout = engines_.layoutStore.layout(layoutID);
    if (!layout) return;
    // Copied before the store is changed, as `layout` may not stay valid after that.
    const std::string name = layout->name;
    engines_.layoutStore.setVerticalDesign(layoutID, engines_.vertical.previewScene());
    engines_.vertical.setLoadedLayoutID(layoutID);
    show_.log("“" + name +
              "” now has a 9:16 design (seeded from the current vertical canvas) — clicking it "
              "switches both outputs. Fine-tune it on the 9:16 tab.");
}

void LayoutController::removeVerticalDesign(const Uuid& layoutID) {
    engines_.layoutStore.removeVerticalDesign(layoutID);
    // Detached, or the next autosave of the vertical canvas would write the design back.
    if (engines_.vertical.loadedLayoutID() == layoutID)
        engines_.vertical.setLoadedLayoutID(std::nullopt);
}

void LayoutController::setVerticalScratchPinned(bool pinned) {
    // While pinned, the vertical canvas is not tied to the main layout by adoptMainLoadedLayout;
    // applying a layout lifts the pin.
    verticalScratchPinned_ = pinned;
    emit layoutStateChanged();
}

void LayoutController::copyLayerToVerticalCanvas(const Uuid& layerID) {
    copyPreviewLayer(engines_.main, engines_.vertical, layerID);
}

void LayoutController::copyVerticalLayerToMainCanvas(const Uuid& layerID) {
    copyPreviewLayer(engines_.vertical, engines_.main, layerID);
}

SwitcherEngine& LayoutController::editingSwitcher() {
    return settings_.editCanvas() == EditCanvas::vertical ? engines_.vertical : engines_.main;
}

// Keeping the saved layouts in step with the canvases, the show switch and the thumbnails.

void LayoutController::bindLayoutsToActiveDeck() {
    const auto* deck = engines_.deckStore.activeDeck();
    if (!deck) return;
    auto& main = engines_.main;
    auto& vertical = engines_.vertical;
    auto& store = engines_.layoutStore;
    // Both canvases are saved and detached before the store changes files: their IDs belong to the
    // old deck's file, and an autosave still waiting then finds no ID and writes nothing.
    if (const auto id = main.loadedLayoutID()) store.updateContent(*id, main.previewScene());
    if (const auto id = vertical.loadedLayoutID())
        store.setVerticalDesign(*id, vertical.previewScene());
    main.setLoadedLayoutID(std::nullopt);
    vertical.setLoadedLayoutID(std::nullopt);
    store.switchFile(LayoutStore::fileNameForDeck(deck->id));
}

void LayoutController::installLayoutSubscriptions() {
    auto& main = engines_.main;
    auto& vertical = engines_.vertical;
    auto& store = engines_.layoutStore;
    connect(&store, &LayoutStore::layoutsChanged, this, &LayoutController::updateLayoutThumbnails);
    updateLayoutThumbnails();

    // The debouncers come before the connections, whose lambdas hold plain pointers to them.
    mainLayoutAutosave_ = std::make_unique<Debouncer>(
        mainQueue_, kLayoutAutosaveDebounce, [this] { autosaveLoadedLayout(engines_.main); });
    verticalLayoutAutosave_ = std::make_unique<Debouncer>(
        mainQueue_, kLayoutAutosaveDebounce, [this] { autosaveLoadedLayout(engines_.vertical); });

    connect(&main, &SwitcherEngine::previewSceneChanged, this,
            [debouncer = mainLayoutAutosave_.get()] { debouncer->trigger(); });
    auto mainStructure = [this] { saveOnLayerStructureChange(engines_.main, lastLayerStructure_); };
    connect(&main, &SwitcherEngine::previewSceneChanged, this, mainStructure);
    // Runs both saves once for the preview as it stands now, which also records the first layer
    // list to compare with.
    mainLayoutAutosave_->trigger();
    mainStructure();
    // Receives the ID and scene of the layout being left, so edits still waiting for the debounce
    // are not lost. The guard makes it do nothing once the controller is gone.
    main.onLeavingLoadedLayout = lifetime_.guard(
        [&store](const Uuid& id, const MixerScene& scene) { store.updateContent(id, scene); });

    // Connected first because Qt calls slots in connection order: a layout adopted here is already
    // loaded when the structure check below handles the same change.
    connect(&vertical, &SwitcherEngine::previewSceneChanged, this,
            &LayoutController::adoptMainLoadedLayout);
    connect(&vertical, &SwitcherEngine::previewSceneChanged, this,
            [debouncer = verticalLayoutAutosave_.get()] { debouncer->trigger(); });
    auto verticalStructure = [this] {
        saveOnLayerStructureChange(engines_.vertical, lastVerticalLayerStructure_);
    };
    connect(&vertical, &SwitcherEngine::previewSceneChanged, this, verticalStructure);
    verticalLayoutAutosave_->trigger();
    verticalStructure();
    vertical.onLeavingLoadedLayout = lifetime_.guard(
        [&store](const Uuid& id, const MixerScene& scene) { store.setVerticalDesign(id, scene); });
}

void LayoutController::followFiredTransitions() {
    connect(&engines_.main, &SwitcherEngine::stateChanged, this, [this] {
        // stateChanged also comes for other reasons, so only a different set of fired transitions
        // passes. Posting lets the switcher finish its update before listeners read it.
        if (!firedTransitions_.changed(engines_.main.firedTransitionIDs())) return;
        mainQueue_.post(lifetime_.guard([this] { emit layoutStateChanged(); }));
    });
}

void LayoutController::updateLayoutThumbnails() {
    std::unordered_map<Uuid, MixerScene> horizontal, vertical;
    for (const auto& layout : engines_.layoutStore.layouts()) {
        // A layout with main layers is drawn from those even if it has a vertical design too; one
        // with neither gets no scene. Both maps are rebuilt whole, so deleted layouts drop out.
        if (!layout.layers.empty()) {
            horizontal[layout.id] = layout;
        } else if (auto scene = layout.verticalScene()) {
            vertical[layout.id] = std::move(*scene);
        }
    }
    engines_.compositor.setAuxScenes(std::move(horizontal));
    engines_.compositor.setVerticalAuxScenes(std::move(vertical));
}

void LayoutController::autosaveLoadedLayout(SwitcherEngine& switcher) {
    // The ID is read when the debounce ends, not when the edit was made, so a canvas detached in
    // between is not saved here.
    if (const auto id = switcher.loadedLayoutID())
        writeLoadedLayout(switcher, *id, switcher.previewScene());
}

void LayoutController::saveOnLayerStructureChange(SwitcherEngine& switcher,
                                                  std::vector<Uuid>& last) {
    auto ids = layerStructure(switcher.previewScene());
    // With `last` as A, B, adding C gives A, B, C and saves at once; moving B leaves A, B and
    // waits for the debounce.
    if (switcher.loadedLayoutID() && ids != last)
        writeLoadedLayout(switcher, *switcher.loadedLayoutID(), switcher.previewScene());
    // Recorded even when no layout is loaded, so the next comparison is with the preview just
    // before it.
    last = std::move(ids);
}

void LayoutController::adoptMainLoadedLayout() {
    // An edit on the vertical tab adopts the main layout only if the canvas is unpinned and has no
    // layout of its own; autosaves then write the canvas as that layout's vertical design.
    if (settings_.editCanvas() != EditCanvas::vertical || verticalScratchPinned_) return;
    if (engines_.vertical.loadedLayoutID()) return;
    const auto mainLayout = engines_.main.loadedLayoutID();
    if (!mainLayout || !engines_.layoutStore.layout(*mainLayout)) return;
    engines_.vertical.setLoadedLayoutID(mainLayout);
}

}  // namespace qm
