/*
 * Checks a transition sound for finite numbers and converts it to and from JSON, where only the
 * library item's id is required.
 */
#include "switcher/TransitionSound.h"

#include "scene/FiniteValues.h"

namespace qm {

bool isFinite(const TransitionSound& s) {
    return isFinite(s.delay) && isFinite(s.gain) && isFinite(s.fadeIn) && isFinite(s.fadeOut);
}

void to_json(Json& j, const TransitionSound& s) {
    // The defaults stand in for non-finite numbers, so a NaN gain is written as 1 and a NaN delay
    // as 0.
    const TransitionSound d;
    j = Json{{"id", s.id},
             {"soundID", s.soundID},
             {"delay", finiteOr(s.delay, d.delay, "sound delay")},
             {"gain", finiteOr(s.gain, d.gain, "sound gain")},
             {"fadeIn", finiteOr(s.fadeIn, d.fadeIn, "sound fade-in")},
             {"fadeOut", finiteOr(s.fadeOut, d.fadeOut, "sound fade-out")}};
}

void from_json(const Json& j, TransitionSound& s) {
    requireObject(j, "TransitionSound");
    // Starts with a newly generated id, and `s` changes only once the reads have succeeded.
    TransitionSound out;
    readLenient(j, "id", out.id);
    readRequired(j, "soundID", out.soundID);
    readLenient(j, "delay", out.delay);
    readLenient(j, "gain", out.gain);
    readLenient(j, "fadeIn", out.fadeIn);
    readLenient(j, "fadeOut", out.fadeOut);
    s = out;
}

}  // namespace qm
