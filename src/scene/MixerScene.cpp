/*
 * Turns a scene into the list of layers to draw at a given time, derives its vertical design as a
 * separate scene, and converts scenes to and from JSON. Drawing works on copies of the stored
 * layers, so animation never alters the scene. The JSON functions leave the details of layers,
 * groups, audio and transition to those types' own conversions.
 */
#include "scene/MixerScene.h"

#include <algorithm>

#include "base/JsonCoding.h"
#include "scene/FiniteValues.h"

namespace qm {

namespace {
bool allFinite(const std::vector<LayerState>& layers) {
    return std::all_of(layers.begin(), layers.end(),
                       [](const LayerState& l) { return isFinite(l); });
}
}  // namespace

std::optional<MixerScene> MixerScene::verticalScene() const {
    // A vertical design with an empty layer list still counts as one and yields a scene without
    // layers.
    if (!verticalLayers) return std::nullopt;
    // Audio and the companion layout are not carried over, so they keep their defaults, and the
    // result has no vertical design of its own.
    MixerScene scene;
    scene.id = id;
    scene.name = name;
    scene.layers = *verticalLayers;
    scene.groups = verticalGroups.value_or(std::vector<LayerGroup>{});
    scene.transition = transition;
    return scene;
}

RenderPlan MixerScene::renderPlan(double t, float opacityFactor) const {
    RenderPlan plan;
    // Sorting pointers avoids moving whole layers and leaves the stored order alone. They stay
    // valid because the layers are not modified during the call.
    std::vector<const LayerState*> visible;
    visible.reserve(layers.size());
    for (const auto& layer : layers)
        if (!layer.hidden) visible.push_back(&layer);
    if (visible.empty()) return plan;
    // Stability lets array order settle ties: A, B, C with zOrder 1, 0, 1 are drawn as B, A, C.
    std::stable_sort(visible.begin(), visible.end(), [](const LayerState* a, const LayerState* b) {
        return a->zOrder < b->zOrder;
    });
    plan.layers.reserve(visible.size());
    for (const LayerState* layer : visible) {
        RenderLayer& drawn = plan.layers.emplace_back(*layer);
        layer->animation.apply(drawn, t);
        // Comes after the animation, so it scales the animated opacity: 0.5 from a fade with a
        // factor of 0.5 gives 0.25.
        drawn.opacity *= opacityFactor;
    }
    return plan;
}

bool isFinite(const MixerScene& scene) {
    return allFinite(scene.layers) && isFinite(scene.audio) &&
           (!scene.transition || isFinite(*scene.transition)) &&
           (!scene.verticalLayers || allFinite(*scene.verticalLayers));
}

void to_json(Json& j, const MixerScene& scene) {
    j = Json{{"id", scene.id},
             {"name", scene.name},
             {"layers", scene.layers},
             {"groups", scene.groups},
             {"audio", scene.audio}};
    // Unset optional parts leave no key, which reads back as unset.
    if (scene.transition) j["transition"] = *scene.transition;
    if (scene.companionLayoutID) j["companionLayoutID"] = *scene.companionLayoutID;
    if (scene.verticalLayers) j["verticalLayers"] = *scene.verticalLayers;
    if (scene.verticalGroups) j["verticalGroups"] = *scene.verticalGroups;
}

void from_json(const Json& j, MixerScene& scene) {
    requireObject(j, "MixerScene");
    scene = MixerScene{};
    readLenient(j, "id", scene.id);
    readLenient(j, "name", scene.name);
    readLenient(j, "layers", scene.layers);
    readLenient(j, "groups", scene.groups);
    readLenient(j, "audio", scene.audio);
    readLenient(j, "transition", scene.transition);
    readLenient(j, "companionLayoutID", scene.companionLayoutID);
    readLenient(j, "verticalLayers", scene.verticalLayers);
    readLenient(j, "verticalGroups", scene.verticalGroups);
}

}  // namespace qm
