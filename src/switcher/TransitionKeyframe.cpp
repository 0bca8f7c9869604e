/*
 * Converts a keyframe to and from JSON: writing turns a non-finite time, yaw or pitch into 0, and
 * reading demands the time and state but not the angles.
 */
#include "switcher/TransitionKeyframe.h"

#include "scene/FiniteValues.h"

namespace qm {

void to_json(Json& j, const TransitionKeyframe& k) {
    j = Json{{"time", finiteOr(k.time, 0.0, "keyframe time")},
             {"state", k.state},
             {"yawDeg", finiteOr(k.yawDeg, 0.0, "keyframe yaw")},
             {"pitchDeg", finiteOr(k.pitchDeg, 0.0, "keyframe pitch")}};
}

void from_json(const Json& j, TransitionKeyframe& k) {
    requireObject(j, "TransitionKeyframe");
    // Filling a local first leaves `k` as it was if a read throws.
    TransitionKeyframe out;
    readRequired(j, "time", out.time);
    readRequired(j, "state", out.state);
    readLenient(j, "yawDeg", out.yawDeg);
    readLenient(j, "pitchDeg", out.pitchDeg);
    k = std::move(out);
}

}  // namespace qm
