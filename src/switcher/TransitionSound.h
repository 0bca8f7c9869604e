#pragma once

#include "base/JsonCoding.h"
#include "base/Uuid.h"

namespace qm {

// A sound started with a custom transition: a sound-effect library item with its delay after the
// start, a linear gain and linear fades (seconds).
struct TransitionSound {
    Uuid id = Uuid::generate();
    Uuid soundID;
    double delay = 0;
    double gain = 1;
    double fadeIn = 0;
    double fadeOut = 0;

    bool operator==(const TransitionSound&) const = default;
};

bool isFinite(const TransitionSound& sound);
void to_json(Json& j, const TransitionSound& sound);
void from_json(const Json& j, TransitionSound& sound);

}  // namespace qm
