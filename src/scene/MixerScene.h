#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "scene/LayerGroup.h"
#include "scene/LayerState.h"
#include "scene/RenderPlan.h"
#include "scene/SceneAudio.h"
#include "scene/SceneTransition.h"

namespace qm {

// One scene of a switcher: ordered layers with their groups, audio settings, an optional own
// transition and an optional vertical (9:16) design.
struct MixerScene {
    Uuid id = Uuid::generate();
    std::string name = "Scene";
    std::vector<LayerState> layers;  // array order breaks zOrder ties
    std::vector<LayerGroup> groups;
    SceneAudio audio;
    std::optional<SceneTransition> transition;
    std::optional<Uuid> companionLayoutID;
    std::optional<std::vector<LayerState>> verticalLayers;
    std::optional<std::vector<LayerGroup>> verticalGroups;

    bool operator==(const MixerScene&) const = default;

    // The vertical design as a scene of its own (same id, name and transition); nullopt when the
    // scene has none.
    std::optional<MixerScene> verticalScene() const;

    // The visible layers at host time `t`, sorted stably by zOrder, animated, with their opacity
    // multiplied (unclamped) by `opacityFactor`. Pure; safe on the render thread.
    RenderPlan renderPlan(double t, float opacityFactor = 1) const;
};

bool isFinite(const MixerScene& scene);

void to_json(nlohmann::json& j, const MixerScene& scene);
void from_json(const nlohmann::json& j, MixerScene& scene);

}  // namespace qm
