/*
 * Turns the host clock into progress, and progress into the layers of one frame. What progress()
 * returns for a built-in kind is already eased, so frameLayers applies p as it comes and easing it
 * again would distort the motion. A custom transition bypasses `kind` and draws its tracks over
 * one full scene.
 */
#include "switcher/ActiveTransition.h"

#include <cmath>

#include "switcher/BuiltInTransitionFrames.h"

namespace qm {

float easeInOut(float p) {
    if (p < 0.5f) return 2 * p * p;
    const float rest = 2 - 2 * p;
    return 1 - rest * rest / 2;
}

float ActiveTransition::progress(double now) const {
    float raw = 1;
    if (duration > 0) {
        const double x = (now - startTime) / duration;
        // NaN is tested by itself because std::min would pass it on; times before the start count
        // as 0.
        raw = std::isnan(x) || x < 0 ? 0.0f : static_cast<float>(std::min(x, 1.0));
    }
    return custom ? raw : easeInOut(raw);
}

std::vector<RenderLayer> ActiveTransition::frameLayers(float p, double now) const {
    if (custom) {
        if (poseUpdate) poseUpdate(p);
        // With a cut point of 0.5, p = 0.49 still has `from` underneath and p = 0.5 has `to`.
        const MixerScene& base = p < static_cast<float>(custom->cutPoint) ? from : to;
        auto layers = base.renderPlan(now, 1).layers;
        appendLayers(layers, custom->trackLayers(p));
        return layers;
    }
    switch (kind) {
        case TransitionKind::cut:
            return to.renderPlan(now, 1).layers;
        case TransitionKind::crossfade: {
            auto layers = from.renderPlan(now, 1 - p).layers;
            appendLayers(layers, to.renderPlan(now, p).layers);
            return layers;
        }
        case TransitionKind::slide:
            return slideFrame(from, to, p, now);
        case TransitionKind::shrinkToCorner:
            return shrinkToCornerFrame(from, to, p, now);
        case TransitionKind::matchMove:
            return matchMoveFrame(from, to, p);
    }
    return to.renderPlan(now, 1).layers;
}

}  // namespace qm
