/*
 * Moves scenes between saved layouts and the main and vertical switchers. Applying a layout loads
 * its main and vertical parts according to the two sync settings; in studio mode the vertical part
 * and any chosen transition wait as pending state until take uses them up. Saving goes the other
 * way, with the switcher's role deciding whether the main content or the vertical design is
 * written. The loaded layout id on each switcher links a canvas to its layout, so it has to be
 * cleared whenever that link ends.
 */
#include "app/AppModel.h"
#include "app/LayoutStore.h"
#include "base/Settings.h"
#include "control/deck/DeckStore.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

// TAKE and CUT, applying saved layouts to the two canvases, and saving canvases as layouts.

namespace qm {

namespace {
// An existing but empty vertical layer list still counts as vertical only.
bool isVerticalOnly(const MixerScene& scene) {
    return scene.layers.empty() && scene.verticalLayers.has_value();
}

}  // namespace

void AppModel::take(SwitcherEngine& switcher, std::optional<TransitionKind> kind) {
    std::optional<CustomTransition> custom;
    // A transition kind given by the caller wins over the pending one, and only a take on the main
    // switcher uses the pending one. If it has since been deleted, the lookup finds nothing and
    // the ordinary take runs.
    if (!kind && &switcher == switcher_.get() && pendingTakeTransition_)
        custom = transitionStore_->find(*pendingTakeTransition_);
    // Cleared by a take on any switcher, used or not, so it cannot leak into a later take.
    pendingTakeTransition_.reset();
    takeWith(switcher, custom, kind);
    // The vertical canvas follows the main one with the same transition. The flag is dropped
    // first, so one applied layout leads to one vertical take.
    if (&switcher == switcher_.get() && verticalTakePending_) {
        verticalTakePending_ = false;
        takeWith(*verticalSwitcher_, custom, kind);
    }
    emit layoutStateChanged();
}

void AppModel::takeWith(SwitcherEngine& switcher, const std::optional<CustomTransition>& custom,
                        std::optional<TransitionKind> kind) {
    if (custom) {
        switcher.takeCustom(*custom);
    } else if (!kind) {
        switcher.take();
    } else {
        // A cut has zero duration; other built-in kinds use the switcher's own setting.
        switcher.takeBuiltIn(*kind,
                             *kind == TransitionKind::cut ? 0 : switcher.transitionDuration());
    }
}

void AppModel::applyLayout(const MixerScene& scene) {
    // A vertical-only layout has no main layers, so loading it here would empty the main canvas.
    if (settings_->layoutSyncHorizontal() && !isVerticalOnly(scene)) switcher_->loadLayout(scene);
    if (settings_->layoutSyncVertical()) {
        if (const auto vertical = scene.verticalScene()) {
            // The main switcher's studio mode decides for both canvases: the vertical scene stays
            // in preview until the main take.
            if (switcher_->studioMode()) {
                verticalSwitcher_->loadLayoutToPreview(*vertical);
                verticalTakePending_ = true;
            } else {
                verticalSwitcher_->loadLayout(*vertical);
            }
        } else {
            // The canvas keeps its picture but loses its link, otherwise later edits would be
            // autosaved into the previously loaded layout.
            verticalSwitcher_->setLoadedLayoutID(std::nullopt);
        }
    }
    verticalScratchPinned_ = false;
    emit layoutStateChanged();
}

void AppModel::applyLayoutWithTransition(const Uuid& layoutID, std::optional<Uuid> transitionID) {
    const auto* found = layoutStore_->layout(layoutID);
    if (!found) return;
    // Copied because loading another layout can write the outgoing one to the store, and the
    // pointer might not survive that.
    const MixerScene layout = *found;
    const auto custom = transitionID ? transitionStore_->find(*transitionID) : std::nullopt;
    // With no transition, or one that is no longer stored, the layout is applied in the usual way
    // and an older pending transition is dropped.
    if (!custom) {
        pendingTakeTransition_.reset();
        applyLayout(layout);
        return;
    }
    if (settings_->layoutSyncHorizontal() && !isVerticalOnly(layout))
        switcher_->loadLayoutToPreview(layout);
    bool verticalLoaded = false;
    if (settings_->layoutSyncVertical()) {
        if (const auto vertical = layout.verticalScene()) {
            verticalSwitcher_->loadLayoutToPreview(*vertical);
            verticalLoaded = true;
        }
    }
    if (switcher_->studioMode()) {
        // Only the id is kept; the transition is looked up at take time, so edits made to it in
        // between count.
        pendingTakeTransition_ = transitionID;
        // Assigned even when false, which cancels a vertical take left over from an earlier
        // layout.
        verticalTakePending_ = verticalLoaded;
    } else {
        switcher_->takeCustom(*custom);
        if (verticalLoaded) verticalSwitcher_->takeCustom(*custom);
    }
    verticalScratchPinned_ = false;
    emit layoutStateChanged();
}

// The role, not the scene's contents, picks the half of the layout that is written; the other half
// is not passed to the store.
void AppModel::writeLoadedLayout(SwitcherEngine& switcher, const Uuid& layoutID,
                                 const MixerScene& scene) {
    if (switcher.role() == SwitcherEngine::Role::vertical)
        layoutStore_->setVerticalDesign(layoutID, scene);
    else
        layoutStore_->updateContent(layoutID, scene);
}

void AppModel::updateLoadedLayout(SwitcherEngine& switcher) {
    if (const auto id = switcher.loadedLayoutID())
        writeLoadedLayout(switcher, *id, switcher.previewScene());
}

void AppModel::saveCanvasAsLayout(const std::string& name, SwitcherEngine& switcher) {
    MixerScene scene = switcher.previewScene();
    if (switcher.role() == SwitcherEngine::Role::vertical) {
        // The canvas's layers move to the vertical fields and the main layers stay empty, which is
        // what isVerticalOnly tests for. Its audio is not carried over.
        MixerScene verticalOnly;
        verticalOnly.name = name;
        verticalOnly.verticalLayers = scene.layers;
        verticalOnly.verticalGroups = scene.groups;
        scene = std::move(verticalOnly);
    }
    layoutStore_->add(scene, name);
    // Relies on the store appending: the last layout is taken to be the one just added, and the
    // canvas is linked to it.
    if (!layoutStore_->layouts().empty())
        switcher.setLoadedLayoutID(layoutStore_->layouts().back().id);
}

bool AppModel::loadedLayoutHasChanges(const SwitcherEngine& switcher) const {
    const auto id = switcher.loadedLayoutID();
    const auto* layout = id ? layoutStore_->layout(*id) : nullptr;
    if (!layout) return false;
    const auto& preview = switcher.previewScene();
    if (switcher.role() == SwitcherEngine::Role::vertical) {
        // A missing vertical design compares as an empty one, so a layout without a design reports
        // changes once the vertical preview has a layer.
        return layout->verticalLayers.value_or(std::vector<LayerState>{}) != preview.layers ||
               layout->verticalGroups.value_or(std::vector<LayerGroup>{}) != preview.groups;
    }
    // Audio is compared only for the main canvas.
    return layout->layers != preview.layers || layout->groups != preview.groups ||
           layout->audio != preview.audio;
}

void AppModel::addVerticalDesign(const Uuid& layoutID) {
    const auto* layout = layoutStore_->layout(layoutID);
    if (!layout) return;
    // Copied before the store is changed, as the layout pointer may not stay valid afterwards.
    const std::string name = layout->name;
    layoutStore_->setVerticalDesign(layoutID, verticalSwitcher_->previewScene());
    verticalSwitcher_->setLoadedLayoutID(layoutID);
    appendLog("“" + name +
              "” now has a 9:16 design (seeded from the current vertical canvas) — clicking it "
              "switches both outputs. Fine-tune it on the 9:16 tab.");
}

void AppModel::removeVerticalDesign(const Uuid& layoutID) {
    layoutStore_->removeVerticalDesign(layoutID);
    // Without this, the next autosave of the vertical canvas would write the removed design back.
    if (verticalSwitcher_->loadedLayoutID() == layoutID)
        verticalSwitcher_->setLoadedLayoutID(std::nullopt);
}

void AppModel::setVerticalScratchPinned(bool pinned) {
    // While pinned, the vertical canvas does not adopt the main canvas's layout. Applying any
    // layout releases the pin.
    verticalScratchPinned_ = pinned;
    emit layoutStateChanged();
}

void AppModel::setLayoutSyncHorizontal(bool sync) { settings_->setLayoutSyncHorizontal(sync); }

void AppModel::setLayoutSyncVertical(bool sync) { settings_->setLayoutSyncVertical(sync); }

namespace {
void copyPreviewLayer(const SwitcherEngine& from, SwitcherEngine& to, const Uuid& layerID) {
    const auto& layers = from.previewScene().layers;
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [&](const LayerState& layer) { return layer.id == layerID; });
    // An id that is not in the source preview is ignored.
    if (found != layers.end()) to.addLayer(*found);
}
}  // namespace

void AppModel::copyLayerToVerticalCanvas(const Uuid& layerID) {
    copyPreviewLayer(*switcher_, *verticalSwitcher_, layerID);
}

void AppModel::copyVerticalLayerToMainCanvas(const Uuid& layerID) {
    copyPreviewLayer(*verticalSwitcher_, *switcher_, layerID);
}

// The loaded layouts are written into the old show's file before the store moves to the new one.
void AppModel::bindLayoutsToActiveDeck() {
    const auto* deck = deckStore_->activeDeck();
    if (!deck) return;
    if (const auto id = switcher_->loadedLayoutID())
        layoutStore_->updateContent(*id, switcher_->previewScene());
    if (const auto id = verticalSwitcher_->loadedLayoutID())
        layoutStore_->setVerticalDesign(*id, verticalSwitcher_->previewScene());
    // Both links are cleared before the file changes, so an autosave still waiting in the
    // debouncer finds no id and cannot write the old show's canvas into the new file.
    switcher_->setLoadedLayoutID(std::nullopt);
    verticalSwitcher_->setLoadedLayoutID(std::nullopt);
    layoutStore_->switchFile(LayoutStore::fileNameForDeck(deck->id));
}

}  // namespace qm
