#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "app/StudioLibrary.h"
#include "base/MainQueue.h"
#include "media/FireGraphic.h"
#include "switcher/TransitionDraft.h"

namespace qm {

class AppModel;
class SourceLibrary;
struct CustomTransition;
struct DeckAction;
struct MixerScene;
struct OverlayItem;

// One studio window's controller: its state, its transition draft and the rules that keep the
// private stage (the studio switcher's Preview) and the selected asset's cue in step. The stage
// is written into the cue when the selection moves on, when another cue is chosen, 0.5 s after
// the stage stops changing, when anything takes the asset off the stage and when the window's
// view goes; never while the builder's "Build" scene is on the stage, and only into a cue of
// the asset on the stage.
//
// Main thread only. Change handlers run from the main queue after the action that set them;
// nothing it posted runs once it is gone.
class MediaStudioModel : public QObject {
    Q_OBJECT
  public:
    static constexpr double kSettleDelay = 0.5;
    static constexpr double kMinPaneHeight = 140;
    static constexpr double kMaxPaneHeight = 680;
    static constexpr const char* kBuildSceneName = "Build";

    MediaStudioModel(AppModel& model, MainQueue& mainQueue);
    ~MediaStudioModel() override;
    MediaStudioModel(const MediaStudioModel&) = delete;
    MediaStudioModel& operator=(const MediaStudioModel&) = delete;

    const MediaStudioState& state() const { return state_; }
    TransitionDraft& draft() { return draft_; }
    AppModel& model() { return model_; }

    // Selection; the matching change handler runs once from the main queue.
    void setSelectedID(std::optional<std::string> id);
    void setSelectedCueID(std::optional<Uuid> id);
    void setPane(StudioPane pane);
    void setSearch(const QString& search);
    void setLibFilter(LibFilter filter);
    void setCreateMode(CreateMode mode);

    std::optional<FireGraphic> cueForAsset(const std::string& sourceID) const;
    void stageSelectedAsset();
    void saveStageIntoCue(const std::string& sourceID, std::optional<Uuid> cueID);
    void clearStage();
    bool isCueOnDeck(const Uuid& cueID) const;
    // "transition stages edit here", "editing cue “…”" or nothing.
    QString stageSubtitle() const;

    void studioAppeared();
    void studioDisappeared();

    // The lower pane.
    void openBuilder();
    void closeBuilder();
    void paneDragChanged(double translation);
    void paneDragEnded();
    // Takes in a source just added in the studio: a builder track while building, else the
    // selection.
    void assetAdded(const std::string& id);
    // Adds a picked file with the source library's operation for its kind, then takes it in.
    void addPickedFile(const std::filesystem::path& file,
                       std::string (SourceLibrary::*add)(const std::filesystem::path&));
    // A refused address changes nothing here; the model logs why.
    void addRTSP(const std::string& url, const std::string& name);
    void setShowImagePicker(bool shown);
    void setShowClipPicker(bool shown);
    void setShowRTSPSheet(bool shown);

    // Saved transitions and stored overlays in the library.
    void rehearseTransition(const CustomTransition& transition);
    // Opens the transition in the builder; one already open there keeps its unsaved edits.
    void openTransition(const CustomTransition& transition);
    void useAsTakeTransition(const CustomTransition& transition);
    void deleteTransition(const Uuid& id);
    // Adds a tile for the action to the active deck.
    void addDeckTile(const DeckAction& action);
    // Adds the overlay to the show unless it is there already, then takes it in.
    void stageOverlay(const OverlayItem& overlay);
    // Deletes the page at once, or asks first while cues fire it.
    void deleteOverlay(const Uuid& id);
    // An empty draft in the builder.
    void newTransition();

    // Library items.
    void duplicateAsCut(const std::string& id);
    void makeCueFromItem(const std::string& id);

    // The staged asset's tools.
    void toggleCueFire(const std::string& sourceID);
    void makeDeckCue(const std::string& sourceID);
    void newCue(const std::string& sourceID);
    void openCueSettings(const FireGraphic& cue);
    // A copy of the asset's stage layer, with a new id, on the edited canvas's Preview.
    void addStagedAsLayer(const std::string& sourceID);
    // The staged asset becomes the first track of a new transition unless one is being built.
    void openBuilderFromStage();

    // Stage layers and builder tracks.
    void selectStageLayer(const Uuid& id);
    void moveTrack(const Uuid& trackID, int delta);
    void removeTrack(const Uuid& trackID);

    // The rename and in-use alerts, open while their ids are set (a source's, or a stored
    // overlay's).
    void beginRename(const std::string& id);
    void setRenameText(const QString& text);
    void commitRename();
    void cancelRename();
    void requestDelete(const std::string& id);
    void confirmDelete();
    void cancelDelete();

  signals:
    void stateChanged();

  private:
    void selectionChanged(const std::optional<std::string>& previous,
                          const std::optional<std::string>& next);
    void selectedCueChanged(const std::optional<Uuid>& previous, const std::optional<Uuid>& next);
    void stageSettled();
    void releaseHeldPoses();
    void putOnStage(const MixerScene& scene);
    void setWakeIDs(const std::optional<std::string>& id);
    // Saves the staged asset's placement before something takes it off the stage.
    void saveSelectedAsset();
    void removeAsset(const std::string& id);

    AppModel& model_;
    MainQueue& mainQueue_;
    MediaStudioState state_;
    TransitionDraft draft_;
    // The values the pending change handlers started from.
    std::optional<std::optional<std::string>> selectionFrom_;
    std::optional<std::optional<Uuid>> cueFrom_;
    std::optional<MainQueue::Token> selectionRun_;
    std::optional<MainQueue::Token> cueRun_;
    std::optional<MainQueue::Token> settle_;
    bool shown_ = false;
};

}  // namespace qm
