// Fire graphics, be-right-back, custom transitions fired over Program, rehearsal and scrubbing.
#include <algorithm>

#include "switcher/SwitcherEngine.h"

namespace qm {

namespace {
// The first finish check of a fired run comes just after the render side's grace has passed.
constexpr double kFinishCheckSlack = 0.35;
// A hold point this close to the end plays through.
constexpr double kPlayThroughHold = 0.99;
}  // namespace

// Each call replaces the whole fire scene, so an empty list clears the graphics. The scene goes
// straight to the store and does not pass through syncSnapshot.
void SwitcherEngine::setFireLayers(const std::vector<LayerState>& layers) {
    MixerScene fire;
    fire.name = "Fire";
    fire.layers = layers;
    store_->setFire(fire);
}

// The first call saves Program, puts a one-layer holding scene in Preview and takes it. The next
// call puts the saved Program back in Preview and takes that. If the mode is on but no Program was
// saved, only the mute and the flag are undone, and that is allowed even during a transition.
void SwitcherEngine::toggleBRB(const std::string& sourceID, const std::string& name) {
    // The punch goes through a TAKE, which a running transition refuses; leave the whole state
    // alone then, so that neither the saved Program nor the mute goes astray.
    const bool takes = !brbActive_ || preBRBProgram_;
    if (takes && isTransitioning_) return;
    auto mixer = audioMixer_.lock();
    if (!brbActive_) {
        // Program must be saved before the take, which replaces it.
        preBRBProgram_ = programScene_;
        MixerScene holding;
        holding.name = name;
        holding.layers = {LayerState(sourceID)};
        // The layout is reported as left while its id and its Preview are still in place. The id
        // is then cleared before Preview changes, so that the holding scene does not count as an
        // edit of that layout.
        notifyLeavingLoadedLayout();
        setLoadedLayoutID(std::nullopt);
        assignPreview(holding);
        syncSnapshot();
        take();
        if (mixer) {
            mixer->setProgramMuted(true);
            mixer->applyMaster();
        }
        setBrbActive(true);
        return;
    }
    if (preBRBProgram_) {
        notifyLeavingLoadedLayout();
        setLoadedLayoutID(std::nullopt);
        assignPreview(*preBRBProgram_);
        syncSnapshot();
        take();
    }
    if (mixer) {
        mixer->setProgramMuted(false);
        mixer->applyMaster();
    }
    preBRBProgram_.reset();
    setBrbActive(false);
}

// A run without an end time, such as one waiting at its hold point, is not finished. With an end
// at 10.0 the run counts as finished only once the clock has passed 10.3, the same limit the store
// uses for dropping it.
bool SwitcherEngine::firedRunFinished(const FiredTransitionRun& run, double now) const {
    const auto end = run.endTime();
    return end && *end + SwitcherSnapshotStore::kExpiryGrace < now;
}

// Hands the store a full copy of the runs, replacing its list. The copy follows the map's order,
// so runs are drawn in order of their ids and not in the order they were fired.
void SwitcherEngine::publishFiredRuns() {
    std::vector<FiredTransitionRun> runs;
    runs.reserve(firedRunsByID_.size());
    for (const auto& [id, run] : firedRunsByID_) runs.push_back(run);
    store_->setFiredRuns(std::move(runs));
}

// The id must not refer to the key inside the map or the set, because it is still used after the
// map entry is erased. Callers pass their own copy.
void SwitcherEngine::removeFiredRun(const Uuid& id) {
    firedRunsByID_.erase(id);
    publishFiredRuns();
    firedTransitionIDs_.erase(id);
    emit stateChanged();
}

// Starts the transition, or releases it if it is already up and has a hold point. Firing again
// after the release, while it plays out, changes nothing. A run without a hold point starts over
// from the beginning.
void SwitcherEngine::fireTransition(const CustomTransition& custom) {
    const Uuid id = custom.id;
    // A run that has ended but still awaits its finish check is removed first. Otherwise a holding
    // transition would take this call as a release and not start again.
    if (auto it = firedRunsByID_.find(id);
        it != firedRunsByID_.end() && firedRunFinished(it->second, clock_.now())) {
        removeFiredRun(id);
    }
    auto it = firedRunsByID_.find(id);
    if (firedTransitionIDs_.contains(id) && it != firedRunsByID_.end() && it->second.holdAt) {
        releaseFiredRun(id);
        return;
    }
    startFiredRun(custom);
}

void SwitcherEngine::startFiredRun(const CustomTransition& custom) {
    wakeTransitionSources(custom);
    playSounds(custom);
    FiredTransitionRun run;
    run.id = custom.id;
    run.custom = custom;
    run.startTime = clock_.now();
    // A hold point of 0.5 stops the run halfway, while 0.995 leaves holdAt empty and the run plays
    // to its end.
    if (custom.holdPoint && *custom.holdPoint < kPlayThroughHold) run.holdAt = custom.holdPoint;
    run.poseUpdate = makePoseUpdate(custom);
    // Read now because run is moved into the map below.
    const bool holds = run.holdAt.has_value();
    firedRunsByID_.insert_or_assign(custom.id, std::move(run));
    publishFiredRuns();
    firedTransitionIDs_.insert(custom.id);
    emit stateChanged();
    // A holding run has no known end yet, so its check is scheduled by releaseFiredRun instead.
    if (!holds) {
        schedule(custom.duration + kFinishCheckSlack,
                 [id = custom.id](SwitcherEngine& self) { self.finishFiredRun(id); });
    }
}

void SwitcherEngine::releaseFiredRun(const Uuid& id) {
    auto it = firedRunsByID_.find(id);
    if (it == firedRunsByID_.end() || it->second.releaseTime) return;
    auto& run = it->second;
    run.releaseTime = clock_.now();
    publishFiredRuns();
    // Only the part after the hold point is left to play: a hold at 0.4 of a 2 second transition
    // leaves 1.2 seconds, so the check comes after 1.55.
    const double rest = (1 - run.holdAt.value_or(1)) * run.custom.duration;
    schedule(rest + kFinishCheckSlack, [id](SwitcherEngine& self) { self.finishFiredRun(id); });
}

// Checks carry only the id, so one left from an earlier firing may meet a newer run. It therefore
// reads the end time afresh: a missing run or one on hold is left alone, and one still within its
// time is checked again 0.3 seconds later.
void SwitcherEngine::finishFiredRun(const Uuid& id) {
    auto it = firedRunsByID_.find(id);
    if (it == firedRunsByID_.end()) return;
    const auto end = it->second.endTime();
    if (!end) return;
    if (!(*end + SwitcherSnapshotStore::kExpiryGrace < clock_.now())) {
        schedule(SwitcherSnapshotStore::kExpiryGrace,
                 [id](SwitcherEngine& self) { self.finishFiredRun(id); });
        return;
    }
    removeFiredRun(id);
}

// Rehearses the transition with the current Program as its destination, so Program itself stays as
// it is.
void SwitcherEngine::previewCustomTransition(const CustomTransition& custom) {
    store_->setActive(beginCustom(custom, programScene_));
    setTransitioning(true);
    currentActiveCustom_ = custom;
    // A later rehearsal or endCustomTransitionPreview raises the generation again, which turns
    // this completion into a no-op.
    const std::int64_t generation = ++transitionGeneration_;
    schedule(custom.duration, [generation](SwitcherEngine& self) {
        if (generation != self.transitionGeneration_) return;
        self.store_->setActive(std::nullopt);
        self.syncSnapshot();
        self.setTransitioning(false);
        self.currentActiveCustom_.reset();
    });
}

// An empty transition clears the scrub position. Otherwise the pose update runs here at once,
// since the store's scrub plan does not call it.
void SwitcherEngine::scrubCustomTransition(const std::optional<CustomTransition>& custom, float p) {
    store_->setScrub(custom, p);
    if (!custom) return;
    if (auto update = makePoseUpdate(*custom)) update(p);
}

void SwitcherEngine::endCustomTransitionPreview() {
    // Disowns the pending completion, which could otherwise clear a transition started later.
    ++transitionGeneration_;
    store_->setActive(std::nullopt);
    store_->setScrub(std::nullopt, 0);
    setTransitioning(false);
    currentActiveCustom_.reset();
}

// Collects the sources of fired runs and of the running custom transition; a source used by
// several tracks appears once.
std::set<std::string> SwitcherEngine::customTransitionSourceIDs() const {
    std::set<std::string> ids;
    const auto addTracks = [&](const CustomTransition& custom) {
        for (const auto& track : custom.tracks) ids.insert(track.sourceID);
    };
    for (const auto& [id, run] : firedRunsByID_) addTracks(run.custom);
    if (currentActiveCustom_) addTracks(*currentActiveCustom_);
    return ids;
}

}  // namespace qm
