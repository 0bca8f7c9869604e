#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "scene/MixerScene.h"
#include "scene/RenderLayer.h"
#include "scene/TransitionKind.h"
#include "switcher/CustomTransition.h"

namespace qm {

// Receives the progress of each frame of a custom transition whose tracks turn 3D text.
using PoseUpdate = std::function<void(float progress)>;

// A take or rehearsal running on a switcher, copied freely; the render thread evaluates its own
// copy each frame.
struct ActiveTransition {
    TransitionKind kind = TransitionKind::crossfade;  // not consulted while `custom` is set
    double startTime = 0;                             // host clock seconds
    double duration = 0;
    MixerScene from;
    MixerScene to;
    std::optional<CustomTransition> custom;
    PoseUpdate poseUpdate;

    // 0..1 at host time `now`: eased in and out for built-in kinds, linear for custom ones.
    float progress(double now) const;

    // The layers of the frame at progress p, bottom first; scene plans are taken at host time
    // `now` so layer animations keep running during the transition.
    std::vector<RenderLayer> frameLayers(float p, double now) const;
};

// Quadratic ease in and out: 2p² below one half, 1 − (2 − 2p)² / 2 from there.
float easeInOut(float p);

}  // namespace qm
