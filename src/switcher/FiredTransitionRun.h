#pragma once

#include <optional>

#include "base/Uuid.h"
#include "switcher/ActiveTransition.h"
#include "switcher/CustomTransition.h"

namespace qm {

// One custom transition fired over Program; its tracks draw without a base scene. A run with a
// hold point stops there until it is released, then goes on at the same speed.
struct FiredTransitionRun {
    Uuid id;  // the fired transition's id
    CustomTransition custom;
    double startTime = 0;          // host clock seconds
    std::optional<double> holdAt;  // progress below 0.99
    std::optional<double> releaseTime;
    PoseUpdate poseUpdate;

    // When the run reaches its end; nullopt while it is held.
    std::optional<double> endTime() const;
    float progress(double now) const;
};

}  // namespace qm
