/*
 * Keeps the session file in step with the switcher through one pending write that each change
 * pushes back. Change signals reach scheduleSave, which replaces the queued callback; when that
 * runs, capture reads the switcher as it is then, not as it was at the signal. Call restore before
 * start, so that its own signals are not yet connected.
 */
#include "switcher/SessionAutosave.h"

namespace qm {

SessionAutosave::SessionAutosave(SwitcherEngine& switcher, SessionStore& store,
                                 MainQueue& mainQueue)
    : switcher_(switcher), store_(store), mainQueue_(mainQueue) {}

SessionAutosave::~SessionAutosave() {
    // The queued callback holds this, so it must not outlive the object.
    if (pending_) mainQueue_.cancel(*pending_);
}

bool SessionAutosave::restore() {
    auto state = store_.load();
    if (!state) return false;
    switcher_.setScene(state->program, false);
    switcher_.setScene(state->preview, true);
    switcher_.setSelectedTransition(
        transitionKindFromRawValue(state->transition).value_or(TransitionKind::crossfade));
    switcher_.setTransitionDuration(state->duration);
    switcher_.setLockAspectRatio(state->lockAspect);
    switcher_.syncSnapshot();
    // setScene does not touch the audio routing, so it is brought in line here.
    switcher_.updateAudioProgramSources();
    return true;
}

void SessionAutosave::start() {
    for (auto signal :
         {&SwitcherEngine::programSceneChanged, &SwitcherEngine::previewSceneChanged,
          &SwitcherEngine::selectedTransitionChanged, &SwitcherEngine::transitionDurationChanged,
          &SwitcherEngine::lockAspectRatioChanged}) {
        connect(&switcher_, signal, this, &SessionAutosave::scheduleSave);
    }
    scheduleSave();
}

void SessionAutosave::scheduleSave() {
    if (pending_) mainQueue_.cancel(*pending_);
    pending_ = mainQueue_.postAfter(kDebounce, [this] {
        // The token is spent once the callback runs, so later code must not cancel it.
        pending_.reset();
        store_.save(capture(switcher_));
    });
}

void SessionAutosave::saveNow() {
    if (pending_) mainQueue_.cancel(*pending_);
    pending_.reset();
    store_.save(capture(switcher_));
}

SessionState SessionAutosave::capture(const SwitcherEngine& switcher) {
    return SessionState{switcher.programScene(), switcher.previewScene(),
                        std::string(rawValue(switcher.selectedTransition())),
                        switcher.transitionDuration(), switcher.lockAspectRatio()};
}

}  // namespace qm
