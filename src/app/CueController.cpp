/*
 * Runs graphic cues over Program and converts between cues, canvas layers and library media.
 * Firing prepares a source, builds a layer from the stored cue and publishes the fired layers to
 * the main switcher; dismissal plays the exit move, if there is one, and a timer then removes the
 * layer. The maps of layers, overlay sources and timers are keyed by cue id, so a cue is on air at
 * most once. Editing puts a cue on the canvas and remembers its id, so that saving a matching
 * layer updates that cue instead of making another.
 */
#include "app/CueController.h"

#include <algorithm>

#include "base/HostClock.h"
#include "control/deck/DeckStore.h"
#include "media/FireGraphicStore.h"
#include "media/SFXStore.h"
#include "render/CompositorEngine.h"
#include "scene/SourcesStore.h"
#include "sources/LoopingVideoSource.h"
#include "sources/OverlayStore.h"
#include "sources/Text3DSource.h"
#include "sources/WebOverlaySource.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

namespace {
constexpr int kFireLayerZOrder = 10000;
// Seconds added to the exit duration, so that the timer does not remove a layer before its move
// has ended.
constexpr double kExitRemovalSlack = 0.05;
// The cue's layer: its saved look (or a default layer) with a new identity, no move times, and
// the cue's place.
LayerState cueLayer(const FireGraphic& cue, const std::string& sourceID) {
    LayerState layer = cue.state ? *cue.state : LayerState(sourceID);
    // The same cue can be put on the canvas more than once, so each layer needs its own id for
    // lookups by id.
    layer.id = Uuid::generate();
    // A look saved during a move carries old clock times. A kept exitAt would make
    // dismissFireGraphic drop the layer at once instead of playing its exit.
    layer.animation.enterAt.reset();
    layer.animation.exitAt.reset();
    layer.sourceID = sourceID;
    layer.center = cue.center;
    layer.size = cue.size;
    return layer;
}
}  // namespace

CueController::CueController(Stores stores, Show show, const HostClock& clock, MainQueue& mainQueue)
    : stores_(stores), show_(std::move(show)), clock_(clock), mainQueue_(mainQueue) {}

CueController::~CueController() = default;

// The pointer leads into the store's own list, so use it before anything changes the overlays.
const OverlayItem* CueController::storedOverlay(const Uuid& id) const {
    const auto& overlays = stores_.overlayStore.overlays();
    const auto found = std::find_if(overlays.begin(), overlays.end(),
                                    [&](const OverlayItem& item) { return item.id == id; });
    return found == overlays.end() ? nullptr : &*found;
}

// Null both when no source has this id and when the source is not a web overlay.
WebOverlaySource* CueController::showOverlaySource(const std::string& id) const {
    return dynamic_cast<WebOverlaySource*>(show_.sourceWithID(id).get());
}

// Sends the full set each time, so a layer erased from fireLayers_ leaves Program with the next
// call. The signal comes last, when the switcher already has the new layers.
void CueController::publishFireLayers() {
    std::vector<LayerState> layers;
    for (const auto& [id, layer] : fireLayers_) layers.push_back(layer);
    stores_.main.setFireLayers(layers);
    emit fireStateChanged();
}

// Runs before a cue is removed or its exit is scheduled, so that an older timer cannot cut short a
// later firing of the same cue.
void CueController::cancelFireDismissal(const Uuid& id) {
    const auto pending = fireDismissals_.find(id);
    if (pending == fireDismissals_.end()) return;
    mainQueue_.cancel(pending->second);
    fireDismissals_.erase(pending);
}

std::optional<std::string> CueController::prepareFireSource(const FireGraphic& cue) {
    if (cue.overlayID) {
        const auto* item = storedOverlay(*cue.overlayID);
        const auto page = item ? stores_.overlayStore.pageURL(*item) : std::nullopt;
        if (!page) {
            show_.log("Cue's overlay is missing — edit it in Create.");
            return std::nullopt;
        }
        // The fired page has an id of its own, apart from the show's source for the same overlay,
        // so stopping it leaves a canvas layer of that overlay alone.
        const std::string id = "fire:" + cue.id.toString();
        auto overlay =
            std::make_shared<WebOverlaySource>(id, cue.name, *page, cue.config, mainQueue_, clock_);
        // Rendered at the size it covers on Program, not at the canvas's.
        const auto [width, height] = stores_.compositor.canvasSize();
        // The cue's size is a fraction of the canvas: 0.45 × 0.45 on a 1920×1080 canvas gives a
        // page of 864×486.
        overlay->resizePage(cue.size.width * width, cue.size.height * height);
        overlay->setLiveFPS(30);
        if (!overlay->active()) {
            overlay->setActive(true);
            if (overlay->hasPage()) overlay->restartTimer();
        }
        stores_.compositor.addSource(overlay);
        (void)overlay->start();
        // Only sources made here are entered. Library media fired below is shared with the show,
        // so removeFiredGraphic must not stop it.
        fireSources_[cue.id] = overlay;
        return id;
    }
    const auto source = cue.sourceID ? show_.sourceWithID(*cue.sourceID) : nullptr;
    if (!source) {
        show_.log("Cue's media is missing from the library — edit or delete it.");
        return std::nullopt;
    }
    show_.bringOnAir(source);
    // Each firing starts the media over: a clip from its trim start, with a negative value taken
    // as 0, and 3D text from its replay.
    if (auto* clip = dynamic_cast<LoopingVideoSource*>(source.get()))
        clip->player().seek(std::max(clip->trimStart(), 0.0));
    else if (auto* text3D = dynamic_cast<Text3DSource*>(source.get()))
        text3D->replay();
    return source->id();
}

void CueController::fireGraphic(const Uuid& id) {
    const auto* stored = stores_.fireStore.find(id);
    if (!stored) return;
    // A copy, because the removal below emits a signal and the show's callbacks run while the cue
    // is still in use.
    const FireGraphic cue = *stored;
    // Firing a cue that is still up or leaving starts it anew: its old source, layer and timer go
    // first.
    removeFiredGraphic(id);
    // Prepared before the sound plays, so a cue whose media is missing stays silent and puts up no
    // layer.
    const auto sourceID = prepareFireSource(cue);
    if (!sourceID) return;
    if (cue.soundID) {
        if (const auto* sound = stores_.sfxStore.find(*cue.soundID)) show_.playSFXItem(*sound);
    }
    LayerState layer = cueLayer(cue, *sourceID);
    layer.zOrder = kFireLayerZOrder;
    // With no enter move, enterAt stays unset as cueLayer left it, and the layer has no entry time
    // to animate from.
    if (cue.enterMove != LayerAnimation::Move::none) {
        layer.animation.enter = cue.enterMove;
        layer.animation.enterDuration = cue.enterDuration;
        layer.animation.enterAt = clock_.now();
    }
    fireLayers_[id] = layer;
    activeFireIDs_.insert(id);
    publishFireLayers();
    // A duration of zero or less sets no timer: the cue stays until it is dismissed or removed.
    if (cue.durationSeconds > 0) {
        fireDismissals_[id] = mainQueue_.postAfter(
            cue.durationSeconds, lifetime_.guard([this, id] { dismissFireGraphic(id); }));
    }
}

// Starts the exit move and leaves the removal to a timer. The layer goes at once when its cue was
// deleted from the store, when the cue has no exit move, or when it is already leaving, so a
// second dismissal cuts the exit short.
void CueController::dismissFireGraphic(const Uuid& id) {
    cancelFireDismissal(id);
    const auto layer = fireLayers_.find(id);
    const auto* cue = stores_.fireStore.find(id);
    if (layer == fireLayers_.end() || !cue || cue->exitMove == LayerAnimation::Move::none ||
        layer->second.animation.exitAt) {
        removeFiredGraphic(id);
        return;
    }
    auto& animation = layer->second.animation;
    animation.exit = cue->exitMove;
    animation.exitDuration = cue->exitDuration;
    animation.exitAt = clock_.now();
    // The layer stays in fireLayers_ while it leaves, but its id is no longer active, so toggling
    // the cue during its exit fires it again.
    activeFireIDs_.erase(id);
    publishFireLayers();
    // An exit of 0.3 s is removed after 0.35 s.
    fireDismissals_[id] =
        mainQueue_.postAfter(cue->exitDuration + kExitRemovalSlack,
                             lifetime_.guard([this, id] { removeFiredGraphic(id); }));
}

// Takes a cue off without a move, and does no harm for one that was never fired: each step looks
// up its entry first, and nothing is published unless a layer or an active id was dropped.
void CueController::removeFiredGraphic(const Uuid& id) {
    cancelFireDismissal(id);
    // The source is stopped and taken from the compositor by its id before the map lets go of its
    // reference.
    if (const auto overlay = fireSources_.find(id); overlay != fireSources_.end()) {
        overlay->second->stop();
        stores_.compositor.removeSource(overlay->second->id());
        fireSources_.erase(overlay);
    }
    const bool hadLayer = fireLayers_.erase(id) > 0;
    const bool wasActive = activeFireIDs_.erase(id) > 0;
    if (hadLayer || wasActive) publishFireLayers();
}

void CueController::toggleFireGraphic(const Uuid& id) {
    if (activeFireIDs_.count(id))
        dismissFireGraphic(id);
    else
        fireGraphic(id);
}

// Searches the preview scenes of main, vertical and studio in that order. The result points into a
// scene, so callers copy it before they change anything.
const LayerState* CueController::previewLayer(const Uuid& layerID) const {
    for (const auto* switcher : {&stores_.main, &stores_.vertical, &stores_.studio}) {
        const auto& layers = switcher->previewScene().layers;
        const auto found = std::find_if(layers.begin(), layers.end(), [&](const LayerState& layer) {
            return layer.id == layerID;
        });
        if (found != layers.end()) return &*found;
    }
    return nullptr;
}

std::optional<std::map<std::string, std::string>> CueController::overlayConfigOf(
    const std::string& sourceID) const {
    if (auto* overlay = showOverlaySource(sourceID)) return overlay->config();
    return std::nullopt;
}

void CueController::saveLayerAsFireGraphic(const Uuid& layerID) {
    const auto* found = previewLayer(layerID);
    if (!found) return;
    const LayerState layer = *found;
    std::optional<Uuid> overlayID = overlayIDOf(layer.sourceID);
    // When the overlay is no longer stored, the cue refers to the layer's source id instead, as it
    // does for other media.
    if (overlayID && !storedOverlay(*overlayID)) overlayID.reset();
    const auto config = overlayID ? overlayConfigOf(layer.sourceID) : std::nullopt;

    // When the cue being edited was deleted meanwhile, or does not match this layer, the code
    // below saves a new cue and leaves the edit open.
    if (editingFireGraphicID_) {
        if (const auto* editing = stores_.fireStore.find(*editingFireGraphicID_);
            editing && (editing->overlayID == overlayID || editing->sourceID == layer.sourceID)) {
            FireGraphic cue = *editing;
            if (overlayID) cue.config = config.value_or(std::map<std::string, std::string>{});
            cue.center = layer.center;
            cue.size = layer.size;
            cue.state = layer;
            stores_.fireStore.upsert(cue);
            editingFireGraphicID_.reset();
            setPendingFireGraphicEdit(cue);
            show_.log("Updated cue “" + cue.name + "” from the canvas.");
            return;
        }
    }
    FireGraphic cue;
    cue.name = show_.displayName(layer.sourceID);
    cue.overlayID = overlayID;
    if (config) cue.config = *config;
    if (!overlayID) cue.sourceID = layer.sourceID;
    cue.center = layer.center;
    cue.size = layer.size;
    cue.state = layer;
    // A cue saved from a layer appears and goes without a move until the operator picks one; the
    // durations are ready for that choice.
    cue.enterMove = LayerAnimation::Move::none;
    cue.enterDuration = 0.35;
    cue.exitMove = LayerAnimation::Move::none;
    cue.exitDuration = 0.3;
    stores_.fireStore.upsert(cue);
    setPendingFireGraphicEdit(cue);
    show_.log("Saved “" + cue.name +
              "” as a cue — set animation/duration/sound, then add it to the deck (palette → "
              "Graphics).");
}

// Unlike a cue saved from the canvas, this one has no saved look, so cueLayer starts from a
// default layer. Centred at 0.5 with size 0.45, it covers 0.275 to 0.725 of the canvas both ways.
Uuid CueController::makeDeckCueFromMedia(const std::string& sourceID, bool addToDeck,
                                         bool openEditor) {
    FireGraphic cue;
    cue.name = show_.displayName(sourceID);
    if (const auto overlayID = overlayIDOf(sourceID)) {
        cue.overlayID = overlayID;
        if (const auto config = overlayConfigOf(sourceID)) cue.config = *config;
    } else {
        cue.sourceID = sourceID;
    }
    cue.center = {0.5, 0.5};
    cue.size = {0.45, 0.45};
    cue.enterMove = LayerAnimation::Move::pop;
    cue.enterDuration = 0.35;
    cue.exitMove = LayerAnimation::Move::fade;
    cue.exitDuration = 0.3;
    stores_.fireStore.upsert(cue);
    if (addToDeck)
        stores_.deckStore.addTile(DeckAction::withID(DeckAction::Case::fireGraphic, cue.id));
    if (openEditor) setPendingFireGraphicEdit(cue);
    show_.log("“" + cue.name +
              "” is now a deck cue — position it via Edit on canvas, set duration/sound, and fire "
              "away.");
    return cue.id;
}

// The overlay is checked first, so an overlay cue keeps its globe even when the overlay is gone;
// the question mark is for media that cannot be found.
std::string CueController::fireGraphicIcon(const FireGraphic& cue) const {
    if (cue.overlayID) return "globe";
    if (const auto source = cue.sourceID ? show_.sourceWithID(*cue.sourceID) : nullptr)
        return std::string(symbol(source->kind()));
    return "questionmark.square.dashed";
}

// Both ways add a layer to the editing switcher. Only editing also stores the cue's overlay
// settings with the source and refuses outright when the overlay is missing.
bool CueController::putFireGraphicOnCanvas(const FireGraphic& cue, bool forEditing) {
    std::optional<std::string> sourceID;
    const auto* item = cue.overlayID ? storedOverlay(*cue.overlayID) : nullptr;
    if (cue.overlayID && !item && forEditing) {
        show_.log("Cue's overlay is missing — it can't be edited.");
        return false;
    }
    if (item) {
        show_.addOverlaySource(*item);
        sourceID = overlaySourceID(item->id);
        // The source must be in the show before its settings can be set, hence addOverlaySource
        // first. The cue's values overwrite matching keys and leave the others.
        if (auto* overlay = showOverlaySource(*sourceID)) {
            for (const auto& [key, value] : cue.config) {
                overlay->config()[key] = value;
                overlay->pushConfig();
            }
            if (forEditing) stores_.sourcesStore.setOverlayConfig(*sourceID, overlay->config());
        }
    } else if (cue.sourceID && show_.sourceWithID(*cue.sourceID)) {
        sourceID = cue.sourceID;
    }
    if (!sourceID) {
        show_.log(forEditing ? "Cue's media is missing from the library — it can't be edited."
                             : "Cue's media is missing from the library.");
        return false;
    }
    show_.editingSwitcher().addLayer(cueLayer(cue, *sourceID));
    return true;
}

void CueController::addFireGraphicToShow(const Uuid& id) {
    const auto* stored = stores_.fireStore.find(id);
    if (!stored) return;
    const FireGraphic cue = *stored;
    if (putFireGraphicOnCanvas(cue, false)) show_.log("Added cue “" + cue.name + "” as a layer.");
}

void CueController::editFireGraphicOnCanvas(const Uuid& id) {
    const auto* stored = stores_.fireStore.find(id);
    if (!stored) return;
    const FireGraphic cue = *stored;
    if (!putFireGraphicOnCanvas(cue, true)) return;
    // Set only once the layer is on the canvas, so a failed attempt leaves an earlier edit in
    // place.
    editingFireGraphicID_ = id;
    show_.log("“" + cue.name +
              "” is on the canvas — adjust it, then hit ✨ in the layer toolbar to save it back.");
}

void CueController::setPendingFireGraphicEdit(std::optional<FireGraphic> cue) {
    pendingFireGraphicEdit_ = std::move(cue);
    emit fireStateChanged();
}

}  // namespace qm
