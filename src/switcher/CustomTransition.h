#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/JsonCoding.h"
#include "base/Uuid.h"
#include "scene/RenderLayer.h"
#include "switcher/TransitionSound.h"
#include "switcher/TransitionTrack.h"

namespace qm {

// A keyframed multi-layer transition built by the operator. Times of keyframes, the cut point
// and the hold point are fractions of `duration`.
struct CustomTransition {
    Uuid id = Uuid::generate();
    std::string name = "Transition";
    std::vector<TransitionTrack> tracks;  // later tracks draw over earlier ones
    double duration = 0.8;
    double cutPoint = 0.5;  // from here on the incoming scene is the base under the tracks
    std::optional<double> holdPoint;  // where a fired run pauses until released
    std::vector<TransitionSound> sounds;

    bool operator==(const CustomTransition&) const = default;

    // Every track's layer at progress p, in track order; tracks without keyframes draw nothing.
    std::vector<RenderLayer> trackLayers(float p) const;
};

// Reads the current form and the older one-track and one-sound forms; writes only the current.
void to_json(Json& j, const CustomTransition& transition);
void from_json(const Json& j, CustomTransition& transition);

}  // namespace qm
