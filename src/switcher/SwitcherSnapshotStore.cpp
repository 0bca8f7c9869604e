/*
 * Keeps the copies that the render thread turns into layer plans. Setters swap in new state under
 * the lock, and plan functions copy what they need under the same lock, release it and then build,
 * so a slow plan does not block the main thread. Ended transitions and fired runs are dropped
 * while a plan is being made, so the picture moves on even if the switcher's own completion is
 * late. The helpers that expire them expect the lock to be held already.
 */
#include "switcher/SwitcherSnapshotStore.h"

#include <algorithm>

namespace qm {

SwitcherSnapshotStore::SwitcherSnapshotStore(const HostClock& clock) : clock_(clock) {}

void SwitcherSnapshotStore::setScenes(const MixerScene& program, const MixerScene& preview) {
    std::lock_guard guard(lock_);
    program_ = program;
    preview_ = preview;
}

void SwitcherSnapshotStore::setFire(const MixerScene& fire) {
    std::lock_guard guard(lock_);
    fire_ = fire;
}

void SwitcherSnapshotStore::setActive(std::optional<ActiveTransition> active) {
    std::lock_guard guard(lock_);
    active_ = std::move(active);
}

void SwitcherSnapshotStore::setFireInPreview(bool fireInPreview) {
    std::lock_guard guard(lock_);
    fireInPreview_ = fireInPreview;
}

// The copy of the transition is made before locking, so only a move happens under the lock.
// Without a transition, p is ignored.
void SwitcherSnapshotStore::setScrub(const std::optional<CustomTransition>& custom, float p) {
    std::optional<Scrub> scrub;
    if (custom) scrub = Scrub{*custom, p};
    std::lock_guard guard(lock_);
    scrub_ = std::move(scrub);
}

void SwitcherSnapshotStore::setFiredRuns(std::vector<FiredTransitionRun> runs) {
    std::lock_guard guard(lock_);
    firedRuns_ = std::move(runs);
}

// A transition started at 10 and lasting 0.5 is returned until t passes 10.8, then cleared for
// good.
std::optional<ActiveTransition> SwitcherSnapshotStore::currentActive(double t) {
    if (active_ && active_->startTime + active_->duration + kExpiryGrace < t) active_.reset();
    return active_;
}

std::vector<RenderLayer> SwitcherSnapshotStore::firedRunLayers(double t) {
    // Runs without an end time stay, however long they hold. The switcher keeps its own record
    // until its finish check.
    std::erase_if(firedRuns_, [t](const FiredTransitionRun& run) {
        const auto end = run.endTime();
        return end && *end + kExpiryGrace < t;
    });
    std::vector<RenderLayer> layers;
    for (const auto& run : firedRuns_) {
        const float p = run.progress(t);
        // This callback runs with lock_ held, and the mutex is not recursive, so it must not call
        // back into this store.
        if (run.poseUpdate) run.poseUpdate(p);
        appendLayers(layers, run.custom.trackLayers(p));
    }
    return layers;
}

// A running transition supplies the picture in place of the Program scene. Fire graphics and then
// fired runs are appended in both cases.
RenderPlan SwitcherSnapshotStore::programPlan(double t) {
    std::unique_lock guard(lock_);
    MixerScene program = program_;
    MixerScene fire = fire_;
    auto active = currentActive(t);
    auto fired = firedRunLayers(t);
    guard.unlock();

    RenderPlan plan;
    plan.layers =
        active ? active->frameLayers(active->progress(t), t) : program.renderPlan(t, 1).layers;
    appendLayers(plan.layers, fire.renderPlan(t, 1).layers);
    appendLayers(plan.layers, std::move(fired));
    return plan;
}

RenderPlan SwitcherSnapshotStore::previewPlan() {
    std::unique_lock guard(lock_);
    MixerScene preview = preview_;
    // With fire hidden, fired runs are neither advanced nor expired from here.
    if (!fireInPreview_) {
        guard.unlock();
        return preview.renderPlan(clock_.now(), 1);
    }
    MixerScene fire = fire_;
    auto fired = firedRunLayers(clock_.now());
    guard.unlock();

    RenderPlan plan = preview.renderPlan(clock_.now(), 1);
    appendLayers(plan.layers, fire.renderPlan(clock_.now(), 1).layers);
    appendLayers(plan.layers, std::move(fired));
    return plan;
}

std::optional<std::vector<RenderLayer>> SwitcherSnapshotStore::activePlan(double t) {
    std::unique_lock guard(lock_);
    auto active = currentActive(t);
    guard.unlock();
    if (!active) return std::nullopt;
    return active->frameLayers(active->progress(t), t);
}

std::optional<std::vector<RenderLayer>> SwitcherSnapshotStore::scrubPlan() {
    std::unique_lock guard(lock_);
    auto scrub = scrub_;
    guard.unlock();
    if (!scrub) return std::nullopt;
    return scrub->custom.trackLayers(scrub->p);
}

// The running transition comes first, then the scrubbed pose, then plain Preview. Each step takes
// and releases the lock itself, so this function must not hold it.
RenderPlan SwitcherSnapshotStore::studioPlan(double t) {
    if (auto layers = activePlan(t)) return RenderPlan{std::move(*layers)};
    if (auto layers = scrubPlan()) return RenderPlan{std::move(*layers)};
    return previewPlan();
}

std::optional<ActiveTransition> SwitcherSnapshotStore::active() const {
    std::lock_guard guard(lock_);
    return active_;
}

MixerScene SwitcherSnapshotStore::program() const {
    std::lock_guard guard(lock_);
    return program_;
}

MixerScene SwitcherSnapshotStore::preview() const {
    std::lock_guard guard(lock_);
    return preview_;
}

MixerScene SwitcherSnapshotStore::fire() const {
    std::lock_guard guard(lock_);
    return fire_;
}

bool SwitcherSnapshotStore::fireInPreview() const {
    std::lock_guard guard(lock_);
    return fireInPreview_;
}

std::size_t SwitcherSnapshotStore::firedRunCount() const {
    std::lock_guard guard(lock_);
    return firedRuns_.size();
}

}  // namespace qm
