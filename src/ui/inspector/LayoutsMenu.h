#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "ui/editing/SceneListConfig.h"

class QMenu;

namespace qm {

// A built-in transition a layout can be given, with the duration it is given.
struct BuiltInSceneTransition {
    const char* label;
    const char* kind;
    double duration;
};
extern const std::vector<BuiltInSceneTransition> kBuiltInSceneTransitions;

// Whether a layout has a 9:16 design, and whether it is only one (no layers of its own).
bool hasVerticalDesign(const MixerScene& layout);
bool isVerticalOnly(const MixerScene& layout);

// The context menu of one layout: "Rename…" runs `startRename`; the other entries call the
// closures of `config` that are given and are left out otherwise.
void fillLayoutMenu(QMenu& menu, const MixerScene& layout, const SceneListConfig& config,
                    const std::function<void()>& startRename);

}  // namespace qm
