#pragma once

#include <QObject>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "scene/LayerState.h"
#include "scene/MixerScene.h"
#include "switcher/BuilderTrack.h"
#include "switcher/TransitionSound.h"
#include "ui/builder/BuilderServices.h"
#include "ui/builder/MovePresets.h"

namespace qm {

class SwitcherEngine;
class TransitionDraft;
class TransitionStore;
struct SFXItem;

// The transition builder's view state and rules: which layer and stage are edited, the "Build"
// scene on the stage switcher's preview and the edits read back from it, the stage strip, timing,
// presets, sounds, rehearsal, scrub and saving. Widget-free; the tab draws from it. Main thread.
class TransitionBuilderController : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t kMinStages = 2;
    static constexpr std::size_t kMaxStages = 8;
    static constexpr double kInsertedTravel = 0.3;
    static constexpr double kMaxHold = 5;
    static constexpr double kMaxToNext = 4;
    static constexpr double kNewSoundGain = 0.7;

    TransitionBuilderController(BuilderServices services, TransitionStore& store,
                                TransitionDraft& draft, SwitcherEngine& stage,
                                QObject* parent = nullptr);
    // Lets go of every pose the builder holds.
    ~TransitionBuilderController() override;

    TransitionDraft& draft() const { return draft_; }
    TransitionStore& store() const { return store_; }
    SwitcherEngine& stage() const { return stage_; }
    const BuilderServices& services() const { return services_; }

    // View state.
    const std::optional<Uuid>& selTrackID() const { return selTrackID_; }
    double scrubPos() const { return scrubPos_; }
    bool isScrubbing() const { return isScrubbing_; }
    // The reason the last save failed; cleared by the next save that reaches the disk.
    const std::optional<std::string>& saveError() const { return saveError_; }

    // Selection, derived from the draft at every call.
    std::size_t selectedTrackIndex() const;
    const BuilderTrack* selectedTrack() const;
    std::size_t selectedStageIndex() const;
    const BuilderStage* selectedStage() const;
    bool selectedTrackIsText3D() const;
    bool canSave() const;

    // Stage switcher and draft reactions.
    void followStageSelection(const std::optional<Uuid>& layerID);
    void restageRequested();
    void appear();
    void disappear();
    void releasePoses();

    // Build and restage.
    void restage();
    LayerState layerForTrack(std::size_t index, const BuilderTrack& track) const;
    void captureStageEdits(const MixerScene& scene);

    // Header.
    void newTransition();
    void save();
    void setName(const std::string& name);
    void applyPreset(const std::vector<PresetRow>& rows);
    void preview();

    // Stage strip.
    void selectStage(const Uuid& stageID);
    void insertStage();
    void removeSelectedStage();
    void matchPreviousStage();
    bool holdHere() const;
    bool holdHereEnabled() const;
    void setHoldHere(bool on);

    // Sliders: timing does not restage, a 3D turn or tilt does.
    void setSelectedHold(double seconds);
    void setSelectedToNext(double seconds);
    void setSelectedYaw(double degrees);
    void setSelectedPitch(double degrees);
    void setCutPoint(double fraction);

    // Scrub.
    void scrubTo(double position);
    void endScrub();

    // Sounds.
    void addSound(const SFXItem& item);
    void setSoundItem(const Uuid& entryID, const Uuid& soundID);
    void updateSound(const TransitionSound& entry);
    void removeSound(const Uuid& entryID);
    std::string soundName(const Uuid& soundID) const;
    double soundStartRange() const;

    // Layer chips.
    void selectLayer(const Uuid& trackID);
    void removeSelectedLayer();

  signals:
    // The view state changed (selection, scrub, save error).
    void viewStateChanged();

  private:
    template <class Edit>
    void editSelectedTrack(Edit&& edit);
    template <class Edit>
    void editSelectedStage(Edit&& edit);
    void holdPoses();
    void setSelTrackID(std::optional<Uuid> id);

    BuilderServices services_;
    TransitionStore& store_;
    TransitionDraft& draft_;
    SwitcherEngine& stage_;
    std::optional<Uuid> selTrackID_;
    double scrubPos_ = 0;
    bool isScrubbing_ = false;
    std::optional<std::string> saveError_;
    // The sources whose 3D pose the builder holds.
    std::set<std::string> heldSources_;
};

// The selected stage of a track: the one `selectedStageID` names, else the first.
std::size_t selectedStageIndexOf(const BuilderTrack& track);

}  // namespace qm
