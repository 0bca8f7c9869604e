#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "scene/RGBAColor.h"
#include "switcher/BuilderStage.h"

namespace qm {

// The colour the builder offers first for keying out a background.
inline constexpr RGBAColor kStandardKeyGreen{0, 1, 0, 1};

// One layer of a transition being built: a source moving through its stages in order.
struct BuilderTrack {
    Uuid id = Uuid::generate();
    std::string sourceID;
    std::vector<BuilderStage> stages;
    std::optional<Uuid> selectedStageID;
    // The keying intent shown by the editor; compiling uses the stages' base records instead.
    bool removeBackground = false;
    RGBAColor keyColor = kStandardKeyGreen;

    bool operator==(const BuilderTrack&) const = default;

    // Seconds from the start to the arrival at stage i.
    double startTime(std::size_t i) const;
    // Holds and travel times of the whole track.
    double length() const;
};

bool isFinite(const Keyframe& k);
bool isFinite(const BuilderStage& stage);
bool isFinite(const BuilderTrack& track);

}  // namespace qm
