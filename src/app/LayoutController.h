#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/MainQueueTimers.h"
#include "base/Lifetime.h"
#include "base/Uuid.h"
#include "switcher/CustomTransition.h"

namespace qm {

class CompositorEngine;
class DeckStore;
class LayoutStore;
class MainQueue;
class StudioSettings;
class SwitcherEngine;
class TransitionStore;
struct MixerScene;
enum class TransitionKind;

// TAKE and CUT, the punches, applying saved layouts to the two canvases and saving canvases as
// layouts, keeping the loaded layouts in step with the canvases and the active show, and the
// switcher the editing views act on.
//
// Main thread only. Queued work and the switchers' callbacks do nothing once the controller is
// gone.
class LayoutController : public QObject {
    Q_OBJECT
  public:
    // The stores and engines the layouts act on, owned by the model.
    struct Engines {
        LayoutStore& layoutStore;
        TransitionStore& transitionStore;
        DeckStore& deckStore;
        CompositorEngine& compositor;
        SwitcherEngine& main;
        SwitcherEngine& vertical;
    };
    // What the layouts and the punches need of the rest of the show.
    struct Show {
        // Adds the black still when missing; its id, none when it could not be made.
        std::function<std::optional<std::string>()> blackStill;
        // The first still in the show, for BRB when none was chosen.
        std::function<std::optional<std::string>()> firstStillID;
        std::function<std::string(const std::string& sourceID)> displayName;
        std::function<void(const std::string&)> log;
    };

    // `settings` holds the edit canvas and which canvases follow scene clicks.
    LayoutController(Engines engines, const StudioSettings& settings, Show show,
                     MainQueue& mainQueue);
    LayoutController(const LayoutController&) = delete;
    LayoutController& operator=(const LayoutController&) = delete;

    // `kind` absent is TAKE, `cut` is CUT, any other kind a built-in take.
    void take(SwitcherEngine& switcher, std::optional<TransitionKind> kind);
    void applyLayout(const MixerScene& scene);
    void applyLayoutWithTransition(const Uuid& layoutID, std::optional<Uuid> transitionID);
    void updateLoadedLayout(SwitcherEngine& switcher);
    void saveCanvasAsLayout(const std::string& name, SwitcherEngine& switcher);
    bool loadedLayoutHasChanges(const SwitcherEngine& switcher) const;
    void addVerticalDesign(const Uuid& layoutID);
    void removeVerticalDesign(const Uuid& layoutID);
    const std::optional<Uuid>& pendingTakeTransition() const { return pendingTakeTransition_; }
    bool verticalTakePending() const { return verticalTakePending_; }
    bool verticalScratchPinned() const { return verticalScratchPinned_; }
    void setVerticalScratchPinned(bool pinned);
    // Copies a layer to the top of the other canvas's preview, selected there.
    void copyLayerToVerticalCanvas(const Uuid& layerID);
    void copyVerticalLayerToMainCanvas(const Uuid& layerID);

    // The switcher the editing views act on.
    SwitcherEngine& editingSwitcher();

    const std::optional<std::string>& muteSourceID() const { return muteSourceID_; }
    // Chooses the still that the next BRB punch shows.
    void setMuteSourceID(const std::string& id) { muteSourceID_ = id; }
    // The punches on one switcher: the deck acts on the main one, the control rail on the
    // edited one.
    void punchBlack(SwitcherEngine& switcher);
    void punchBRB(SwitcherEngine& switcher);

    // Construction steps of the model, and the show switch. The loaded layouts are written into
    // the old show's file before the store moves to the new one.
    void bindLayoutsToActiveDeck();
    void installLayoutSubscriptions();
    void followFiredTransitions();

  signals:
    // The pending take, the scratch pin or the fired transitions changed.
    void layoutStateChanged();

  private:
    void updateLayoutThumbnails();
    void autosaveLoadedLayout(SwitcherEngine& switcher);
    void saveOnLayerStructureChange(SwitcherEngine& switcher, std::vector<Uuid>& last);
    void writeLoadedLayout(SwitcherEngine& switcher, const Uuid& layoutID, const MixerScene& scene);
    void adoptMainLoadedLayout();
    void takeWith(SwitcherEngine& switcher, const std::optional<CustomTransition>& custom,
                  std::optional<TransitionKind> kind);

    Engines engines_;
    const StudioSettings& settings_;
    Show show_;
    MainQueue& mainQueue_;
    std::optional<Uuid> pendingTakeTransition_;
    bool verticalScratchPinned_ = false;
    bool verticalTakePending_ = false;
    std::optional<std::string> muteSourceID_;
    std::vector<Uuid> lastLayerStructure_;
    std::vector<Uuid> lastVerticalLayerStructure_;
    std::unique_ptr<Debouncer> mainLayoutAutosave_;
    std::unique_ptr<Debouncer> verticalLayoutAutosave_;
    ChangeFilter<std::set<Uuid>> firedTransitions_;
    Lifetime lifetime_;
};

}  // namespace qm
