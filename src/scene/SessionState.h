#pragma once

#include <string>

#include "base/JsonCoding.h"
#include "scene/MixerScene.h"

namespace qm {

// The main switcher's state that survives a restart. All five keys are required when reading.
struct SessionState {
    MixerScene program;
    MixerScene preview;
    std::string transition;  // raw value of the selected built-in transition kind
    double duration = 0.5;
    bool lockAspect = true;

    bool operator==(const SessionState&) const = default;
};

void to_json(Json& j, const SessionState& state);
void from_json(const Json& j, SessionState& state);

}  // namespace qm
