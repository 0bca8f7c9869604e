#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/HostClock.h"
#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "base/Uuid.h"
#include "scene/MixerScene.h"
#include "scene/ProgramAudioMixer.h"
#include "scene/TransitionKind.h"
#include "scene/VideoFilterConfig.h"
#include "switcher/ActiveTransition.h"
#include "switcher/CompositorPlanHost.h"
#include "switcher/CustomTransition.h"
#include "switcher/FiredTransitionRun.h"
#include "switcher/SwitcherSnapshotStore.h"

namespace qm {

// The preview/program switcher of one canvas: loads layouts, takes Preview to Program with a
// built-in or custom transition, cuts, and runs studio or single-monitor mode. After every change
// of a scene it copies the scenes into its snapshot store, the only part the render thread reads.
//
// Main thread only. Scheduled completions hold the switcher weakly and check the transition
// generation, so one that outlived the switcher or a newer take does nothing.
class SwitcherEngine : public QObject {
    Q_OBJECT
  public:
    enum class Role { main, vertical, studio };

    SwitcherEngine(Role role, const HostClock& clock, MainQueue& mainQueue);
    ~SwitcherEngine() override;

    // Wiring, by the application model.
    void setEngine(std::weak_ptr<CompositorPlanHost> engine) { engine_ = std::move(engine); }
    void setAudioMixer(std::weak_ptr<ProgramAudioMixer> mixer) { audioMixer_ = std::move(mixer); }
    std::function<void(const Uuid& layoutID, const MixerScene& preview)> onLeavingLoadedLayout;
    std::function<std::optional<CustomTransition>(const Uuid&)> customTransitionLookup;
    std::function<void(const TransitionSound&)> playTransitionSound;
    // Installs this switcher's plan providers and preview-is-live test in the compositor.
    void attach();

    Role role() const { return role_; }
    const MixerScene& programScene() const { return programScene_; }
    const MixerScene& previewScene() const { return previewScene_; }
    TransitionKind selectedTransition() const { return selectedTransition_; }
    const std::optional<CustomTransition>& selectedCustomTransition() const {
        return selectedCustomTransition_;
    }
    double transitionDuration() const { return transitionDuration_; }
    bool isTransitioning() const { return isTransitioning_; }
    const std::optional<Uuid>& selectedLayerID() const { return selectedLayerID_; }
    const std::optional<Uuid>& selectedGroupID() const { return selectedGroupID_; }
    bool lockAspectRatio() const { return lockAspectRatio_; }
    bool cropEditing() const { return cropEditing_; }
    bool studioMode() const { return studioMode_; }
    const std::optional<Uuid>& loadedLayoutID() const { return loadedLayoutID_; }
    bool brbActive() const { return brbActive_; }
    const std::optional<MixerScene>& preBRBProgram() const { return preBRBProgram_; }
    const std::optional<CustomTransition>& currentActiveCustom() const {
        return currentActiveCustom_;
    }
    std::int64_t transitionGeneration() const { return transitionGeneration_; }
    const std::set<Uuid>& firedTransitionIDs() const { return firedTransitionIDs_; }
    // Shared with the installed plan providers.
    const std::shared_ptr<SwitcherSnapshotStore>& store() const { return store_; }

    void setSelectedTransition(TransitionKind kind);
    void setSelectedCustomTransition(std::optional<CustomTransition> custom);
    void setTransitionDuration(double seconds);
    void setLockAspectRatio(bool locked);
    void setStudioMode(bool studioMode);
    void setSelectedLayerID(std::optional<Uuid> id);
    void setSelectedGroupID(std::optional<Uuid> id);
    void setCropEditing(bool editing);
    // The layout that edits of Preview are saved back into.
    void setLoadedLayoutID(std::optional<Uuid> id);

    // Loading saved layouts.
    void loadLayout(const MixerScene& scene);
    void loadSceneToPreview(const MixerScene& scene);
    void loadLayoutToPreview(const MixerScene& scene);
    void setScene(const MixerScene& scene, bool inPreview);

    // TAKE and CUT; both are refused while a transition runs.
    void take();
    void takeBuiltIn(TransitionKind kind, double duration);
    void takeCustom(const CustomTransition& custom);

    // Layer editing of Preview (`toPreview`/`inPreview` false edits Program). Commands naming an
    // absent layer, group or filter change nothing.
    void addLayer(const LayerState& layer);
    void addSourceLayer(const std::string& sourceID, bool toPreview);
    void removeLayer(const Uuid& id, bool inPreview);
    void updateLayer(const LayerState& layer);
    std::optional<LayerState> selectedLayer() const;
    void copyLayer(const Uuid& id);
    const std::optional<LayerState>& copiedLayer() const { return copiedLayer_; }
    void insertLayerCopy(const LayerState& layer);
    void duplicateLayer(const Uuid& id);
    // The first id is the topmost.
    void setLayerOrder(const std::vector<Uuid>& ids);
    void moveGroup(const Uuid& groupID, const std::map<Uuid, Point>& startCenters, double dx,
                   double dy);
    void moveGroupPeers(const Uuid& groupID, const Uuid& excludedLayerID,
                        const std::map<Uuid, Point>& startCenters, double dx, double dy);
    void scaleGroup(const Uuid& groupID, const std::map<Uuid, LayerState>& startStates,
                    Point anchor, double sx, double sy);
    bool isGroupLocked(const Uuid& groupID) const;
    bool isGroupVisible(const Uuid& groupID) const;
    void setGroupVisible(const Uuid& groupID, bool visible);
    void setGroupLocked(const Uuid& groupID, bool locked);
    std::optional<Uuid> groupLayers(const std::set<Uuid>& layerIDs);
    void renameGroup(const Uuid& groupID, const std::string& name);
    void ungroup(const Uuid& groupID);
    void addLayerToGroup(const Uuid& layerID, const Uuid& groupID);
    void removeLayerFromGroup(const Uuid& layerID);
    void selectGroup(std::optional<Uuid> groupID);
    std::vector<VideoFilterConfig> layerVideoFilters(const Uuid& layerID) const;
    void addVideoFilter(VideoFilterKind kind, const Uuid& layerID);
    void setVideoFilters(std::vector<VideoFilterConfig> filters, const Uuid& layerID);
    void setVideoFilterEnabled(bool enabled, const Uuid& filterID, const Uuid& layerID);
    void setVideoFilterParam(const std::string& key, const Uuid& filterID, const Uuid& layerID,
                             double value);
    void removeVideoFilter(const Uuid& filterID, const Uuid& layerID);
    // Crops the selected layer to `aspect` (width / height on the canvas) and rounds it.
    void applyAspectCrop(double aspect, float cornerRadius);
    // A fill layer whose box is exactly the visible picture of `layer`.
    LayerState fillEquivalentLayer(const LayerState& layer) const;
    bool maskEditing() const { return maskEditing_; }
    void setMaskEditing(bool editing);
    const std::vector<Point>& maskDraft() const { return maskDraft_; }
    void setMaskDraft(std::vector<Point> points);
    void commitMaskDraft();
    void undoMaskPoint();
    void clearMask();

    // Fire graphics, be-right-back and custom transitions over Program.
    void setFireLayers(const std::vector<LayerState>& layers);
    void toggleBRB(const std::string& sourceID, const std::string& name);
    void fireTransition(const CustomTransition& custom);
    void previewCustomTransition(const CustomTransition& custom);
    void scrubCustomTransition(const std::optional<CustomTransition>& custom, float p);
    void endCustomTransitionPreview();
    std::set<std::string> customTransitionSourceIDs() const;

    Size canvasSize() const;
    MixerScene fitForMatchMove(const MixerScene& scene) const;
    void syncSnapshot();
    MixerScene snapshotPreview() const;
    void updateAudioProgramSources();
    void notifyLeavingLoadedLayout();
    bool isPreviewLive() const;

  signals:
    void programSceneChanged();
    void previewSceneChanged();
    void selectedTransitionChanged();
    void transitionDurationChanged();
    void lockAspectRatioChanged();
    // Emitted at every assignment, beside `stateChanged`.
    void selectedLayerIDChanged();
    void transitioningChanged(bool transitioning);
    // Any other published property.
    void stateChanged();

  private:
    struct TakeTarget {
        MixerScene target;
        MixerScene oldProgram;
    };

    void assignProgram(MixerScene scene);
    void assignPreview(MixerScene scene);
    void setTransitioning(bool transitioning);
    void setBrbActive(bool active);
    void replacePreviewLeavingLayout(const MixerScene& scene);

    void startTransition(ActiveTransition transition, double duration, TakeTarget take,
                         bool custom);
    void finishTake(std::int64_t generation, const TakeTarget& take, bool custom);
    void stageOldProgram(const MixerScene& oldProgram);
    void studioModeDidSet();
    void selectedLayerIDDidSet();

    void wakeTransitionSources(const CustomTransition& custom);
    PoseUpdate makePoseUpdate(const CustomTransition& custom);
    // Wakes the transition's sources, plays its sounds and returns it running from now.
    ActiveTransition beginCustom(const CustomTransition& custom, const MixerScene& to);
    void playSounds(const CustomTransition& custom);

    void startFiredRun(const CustomTransition& custom);
    void releaseFiredRun(const Uuid& id);
    void finishFiredRun(const Uuid& id);
    void removeFiredRun(const Uuid& id);
    void publishFiredRuns();
    bool firedRunFinished(const FiredTransitionRun& run, double now) const;

    LayerState* previewLayer(const Uuid& id);
    std::int64_t nextZOrder(const MixerScene& scene) const;
    void selectNewLayer(const Uuid& id);
    template <class Edit>
    void editGroupMembers(const Uuid& groupID, Edit&& edit);
    template <class Edit>
    void editFilter(const Uuid& filterID, const Uuid& layerID, Edit&& edit);
    void restackGroups();
    void bakeCrop();
    float canvasAspect() const;
    Size sourceSizeOr(const std::string& sourceID, float canvasAspect) const;

    // Runs `work` later on the main queue unless the switcher is gone by then.
    void schedule(double seconds, std::function<void(SwitcherEngine&)> work);

    const Role role_;
    const HostClock& clock_;
    MainQueue& mainQueue_;
    std::weak_ptr<CompositorPlanHost> engine_;
    std::weak_ptr<ProgramAudioMixer> audioMixer_;

    MixerScene programScene_;
    MixerScene previewScene_;
    TransitionKind selectedTransition_ = TransitionKind::crossfade;
    std::optional<CustomTransition> selectedCustomTransition_;
    double transitionDuration_ = 0.5;
    bool isTransitioning_ = false;
    std::optional<Uuid> selectedLayerID_;
    std::optional<Uuid> selectedGroupID_;
    bool lockAspectRatio_ = true;
    bool maskEditing_ = false;
    std::vector<Point> maskDraft_;
    bool cropEditing_ = false;
    bool suppressCropBake_ = false;
    bool suppressMirror_ = false;
    bool studioMode_ = true;
    std::optional<Uuid> loadedLayoutID_;
    bool brbActive_ = false;
    std::optional<MixerScene> preBRBProgram_;
    std::shared_ptr<SwitcherSnapshotStore> store_;
    std::set<Uuid> firedTransitionIDs_;
    std::map<Uuid, FiredTransitionRun> firedRunsByID_;
    std::optional<CustomTransition> currentActiveCustom_;
    std::int64_t transitionGeneration_ = 0;
    std::optional<LayerState> copiedLayer_;

    // Read by the render thread's preview-is-live test, which holds it weakly.
    std::shared_ptr<std::atomic<bool>> studioModeFlag_;
    Lifetime lifetime_;  // scheduled work runs only while the switcher lives
};

}  // namespace qm
