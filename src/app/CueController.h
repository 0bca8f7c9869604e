#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "base/Uuid.h"
#include "media/FireGraphic.h"
#include "scene/LayerState.h"

namespace qm {

class BaseSource;
class CompositorEngine;
class DeckStore;
class FireGraphicStore;
class HostClock;
class OverlayStore;
class SFXStore;
class SourcesStore;
class SwitcherEngine;
class WebOverlaySource;
struct OverlayItem;
struct SFXItem;

// Graphic cues fired over Program: their run-time state, moves and timed removal; saving a
// canvas layer or a library item as a cue; putting a cue's media on the canvas.
//
// Main thread only. Timed dismissals do nothing once the controller is gone.
class CueController : public QObject {
    Q_OBJECT
  public:
    // The stores, engines and switchers the cues act on, owned by the model.
    struct Stores {
        FireGraphicStore& fireStore;
        OverlayStore& overlayStore;
        SFXStore& sfxStore;
        DeckStore& deckStore;
        SourcesStore& sourcesStore;
        CompositorEngine& compositor;
        SwitcherEngine& main;
        SwitcherEngine& vertical;
        SwitcherEngine& studio;
    };
    // What the cues need of the rest of the show.
    struct Show {
        std::function<std::shared_ptr<BaseSource>(const std::string& id)> sourceWithID;
        // Marks the source on air now and wakes it.
        std::function<void(const std::shared_ptr<BaseSource>&)> bringOnAir;
        std::function<std::string(const std::string& sourceID)> displayName;
        std::function<void(const std::string&)> log;
        std::function<void(const SFXItem&)> playSFXItem;
        std::function<void(const OverlayItem&)> addOverlaySource;
        // The switcher the editing views act on.
        std::function<SwitcherEngine&()> editingSwitcher;
    };

    CueController(Stores stores, Show show, const HostClock& clock, MainQueue& mainQueue);
    ~CueController() override;
    CueController(const CueController&) = delete;
    CueController& operator=(const CueController&) = delete;

    // `activeFireIDs` are on air and not leaving; `fireLayers` hold every fired cue's layer until
    // it is removed.
    const std::set<Uuid>& activeFireIDs() const { return activeFireIDs_; }
    const std::map<Uuid, LayerState>& fireLayers() const { return fireLayers_; }
    const std::optional<FireGraphic>& pendingFireGraphicEdit() const {
        return pendingFireGraphicEdit_;
    }
    void setPendingFireGraphicEdit(std::optional<FireGraphic> cue);
    const std::optional<Uuid>& editingFireGraphicID() const { return editingFireGraphicID_; }
    void fireGraphic(const Uuid& id);
    void dismissFireGraphic(const Uuid& id);
    void removeFiredGraphic(const Uuid& id);
    // Dismisses a cue on air, fires any other.
    void toggleFireGraphic(const Uuid& id);
    void saveLayerAsFireGraphic(const Uuid& layerID);
    Uuid makeDeckCueFromMedia(const std::string& sourceID, bool addToDeck, bool openEditor);
    std::string fireGraphicIcon(const FireGraphic& cue) const;
    void addFireGraphicToShow(const Uuid& id);
    void editFireGraphicOnCanvas(const Uuid& id);

  signals:
    // Fired cues, their layers or the cue waiting for the editor changed.
    void fireStateChanged();

  private:
    const OverlayItem* storedOverlay(const Uuid& id) const;
    WebOverlaySource* showOverlaySource(const std::string& id) const;
    std::optional<std::map<std::string, std::string>> overlayConfigOf(
        const std::string& sourceID) const;
    const LayerState* previewLayer(const Uuid& layerID) const;
    // The id of the fired cue's source, made ready; none (logged) when its media is missing.
    std::optional<std::string> prepareFireSource(const FireGraphic& cue);
    void publishFireLayers();
    void cancelFireDismissal(const Uuid& id);
    bool putFireGraphicOnCanvas(const FireGraphic& cue, bool forEditing);

    Stores stores_;
    Show show_;
    const HostClock& clock_;
    MainQueue& mainQueue_;
    std::set<Uuid> activeFireIDs_;
    std::map<Uuid, LayerState> fireLayers_;
    std::map<Uuid, std::shared_ptr<WebOverlaySource>> fireSources_;
    std::map<Uuid, MainQueue::Token> fireDismissals_;
    std::optional<FireGraphic> pendingFireGraphicEdit_;
    std::optional<Uuid> editingFireGraphicID_;
    Lifetime lifetime_;
};

}  // namespace qm
