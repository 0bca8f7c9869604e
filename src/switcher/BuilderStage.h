#pragma once

#include <optional>

#include "base/Uuid.h"
#include "scene/LayerState.h"

namespace qm {

// The animated pose of a builder stage: a square box of side `scale` (canvas units) at
// (posX, posY), turned in plane by `rotationDeg`, with the 3D turn of a 3D text source.
struct Keyframe {
    double scale = 0.2;
    double posX = 0.5;
    double posY = 0.5;
    double rotationDeg = 0;
    double yawDeg = 0;
    double pitchDeg = 0;
    double opacity = 1;

    bool operator==(const Keyframe&) const = default;
};

// One stop of a builder track: the pose on arrival, how long the layer stays (`hold`) and how
// long it then travels to the next stage (`toNext`, unused on the last stage). Seconds.
struct BuilderStage {
    Uuid id = Uuid::generate();
    double hold = 0;
    double toNext = 0;
    Keyframe k;
    // The full layer look captured for the stage; its geometry is replaced by `k` when compiled.
    std::optional<LayerState> base;

    bool operator==(const BuilderStage&) const = default;
};

}  // namespace qm
