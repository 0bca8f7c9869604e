#pragma once

#include <string>
#include <vector>

#include "switcher/BuilderStage.h"

namespace qm {

// One stage of a canned move: how long it holds, how long it travels on and its pose.
struct PresetRow {
    double hold;
    double toNext;
    Keyframe k;
};

struct MovePreset {
    std::string name;
    std::vector<PresetRow> rows;
};

struct PresetSection {
    std::string title;
    std::vector<MovePreset> presets;
};

// The builder's canned moves, in the order the menu shows them.
const std::vector<PresetSection>& movePresetSections();

// Fresh stages for `rows`, without a captured look.
std::vector<BuilderStage> stagesOfPreset(const std::vector<PresetRow>& rows);

}  // namespace qm
