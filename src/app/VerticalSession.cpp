/*
 * Carries the vertical switcher's scenes and transition settings between the engine and JSON:
 * capture feeds to_json on saving, and from_json feeds applyTo on restoring.
 */
#include "app/VerticalSession.h"

#include "scene/SceneJson.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

void to_json(Json& j, const VerticalSession& session) {
    // An unset transition or duration is written as null, so both keys are always present.
    j = Json{{"program", session.program},
             {"preview", session.preview},
             {"transition", session.transition ? Json(*session.transition) : Json()},
             {"duration", session.duration ? Json(*session.duration) : Json()}};
}

void from_json(const Json& j, VerticalSession& session) {
    requireObject(j, "vertical session");
    session.program = j.at("program").get<MixerScene>();
    session.preview = j.at("preview").get<MixerScene>();
    // Cleared first so that a reused session cannot keep old values when a key is absent.
    session.transition.reset();
    session.duration.reset();
    readLenient(j, "transition", session.transition);
    readLenient(j, "duration", session.duration);
}

VerticalSession VerticalSession::capture(const SwitcherEngine& switcher) {
    return VerticalSession{switcher.programScene(), switcher.previewScene(),
                           std::string(rawValue(switcher.selectedTransition())),
                           switcher.transitionDuration()};
}

// An absent or unknown transition becomes a crossfade, and an absent duration 0.5. The aspect lock
// is read before the scenes go in and put back afterwards.
void VerticalSession::applyTo(SwitcherEngine& switcher) const {
    const bool lockAspect = switcher.lockAspectRatio();
    switcher.setScene(program, false);
    switcher.setScene(preview, true);
    switcher.setSelectedTransition(
        transition ? transitionKindFromRawValue(*transition).value_or(TransitionKind::crossfade)
                   : TransitionKind::crossfade);
    switcher.setTransitionDuration(duration.value_or(0.5));
    switcher.setLockAspectRatio(lockAspect);
    switcher.syncSnapshot();
    switcher.updateAudioProgramSources();
}

}  // namespace qm
