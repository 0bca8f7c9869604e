#pragma once

#include "base/JsonCoding.h"
#include "scene/LayerState.h"

namespace qm {

// One keyframe of a custom-transition track: the complete layer state at `time` (a fraction of
// the transition's duration) and the yaw and pitch, in degrees, of a 3D text source.
struct TransitionKeyframe {
    double time = 0;
    LayerState state;
    double yawDeg = 0;
    double pitchDeg = 0;

    bool operator==(const TransitionKeyframe&) const = default;
};

void to_json(Json& j, const TransitionKeyframe& keyframe);
void from_json(const Json& j, TransitionKeyframe& keyframe);

}  // namespace qm
