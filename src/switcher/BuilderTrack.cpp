/*
 * Adds up the stage times of a builder track and checks its numbers for finiteness, going from the
 * track down through its stages to their poses.
 */
#include "switcher/BuilderTrack.h"

#include <algorithm>

#include "scene/FiniteValues.h"

namespace qm {

double BuilderTrack::startTime(std::size_t i) const {
    double t = 0;
    // An index past the end is cut to the stage count, and the sum then includes the last stage's
    // toNext.
    const std::size_t count = std::min(i, stages.size());
    for (std::size_t s = 0; s < count; ++s) t += stages[s].hold + stages[s].toNext;
    return t;
}

double BuilderTrack::length() const {
    double t = 0;
    for (std::size_t s = 0; s < stages.size(); ++s) {
        t += stages[s].hold;
        // Stages of hold 1, toNext 2 and hold 3, toNext 5 give a length of 6, as the last toNext
        // is left out.
        if (s + 1 < stages.size()) t += stages[s].toNext;
    }
    return t;
}

bool isFinite(const Keyframe& k) {
    return isFinite(k.scale) && isFinite(k.posX) && isFinite(k.posY) && isFinite(k.rotationDeg) &&
           isFinite(k.yawDeg) && isFinite(k.pitchDeg) && isFinite(k.opacity);
}

bool isFinite(const BuilderStage& stage) {
    return isFinite(stage.hold) && isFinite(stage.toNext) && isFinite(stage.k) &&
           (!stage.base || isFinite(*stage.base));
}

bool isFinite(const BuilderTrack& track) {
    return isFinite(track.stages) && isFinite(track.keyColor);
}

}  // namespace qm
