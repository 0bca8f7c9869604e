#pragma once

#include <string>
#include <vector>

#include "base/JsonCoding.h"
#include "base/Uuid.h"
#include "switcher/TransitionKeyframe.h"

namespace qm {

// One animated layer of a custom transition: a source and its keyframes, in any order.
struct TransitionTrack {
    Uuid id = Uuid::generate();
    std::string sourceID;
    std::vector<TransitionKeyframe> keyframes;

    bool operator==(const TransitionTrack&) const = default;
};

void to_json(Json& j, const TransitionTrack& track);
void from_json(const Json& j, TransitionTrack& track);

}  // namespace qm
