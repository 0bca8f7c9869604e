/*
 * Computes single frames of the three moving built-in transitions from two scenes and a progress
 * value. Slide and shrink take both scenes' finished render plans and shift or scale the layers in
 * them. Match move instead works on the raw layer states, pairs them by sourceID and derives a
 * common motion per group for the layers that have no partner. Positions and sizes are fractions
 * of the canvas, so a shift of 1 is a full canvas width.
 */
#include "switcher/BuiltInTransitionFrames.h"

#include <algorithm>
#include <limits>
#include <map>

#include "switcher/LayerInterpolation.h"

namespace qm {

namespace {

constexpr Point kShrinkCenter{0.78, 0.78};
constexpr Size kShrinkSize{0.28, 0.28};
// Sides at or below this count as flat, which keeps them out of the divisions below.
constexpr double kMinimumSide = 0.0001;

template <class F>
void forEachPinPoint(CornerPin& pin, F&& f) {
    for (Point* q : {&pin.topLeft, &pin.topRight, &pin.bottomLeft, &pin.bottomRight}) f(*q);
}

// A corner-pinned layer is drawn at its pin points, not its box, so a move of the box has to
// move the pin too or the layer would stand still.
void shiftX(RenderLayer& layer, double dx) {
    layer.center.x += dx;
    if (layer.cornerPin) forEachPinPoint(*layer.cornerPin, [&](Point& q) { q.x += dx; });
}

// Linear step towards the target: at p = 0.5 a centre of 0.5 heading for 0.78 is at 0.64.
double shrinkAxis(double value, double target, float p) { return value + (target - value) * p; }

// Maps one axis of the box [center ± size/2] onto the shrunk box, for pin points.
double mapAxis(double q, double center, double size, double newCenter, double newSize) {
    // A flat box has no extent to scale by, so its points gather at the new centre.
    if (size <= kMinimumSide) return newCenter;
    return newCenter + (q - center) * (newSize / size);
}

// Pins may lie anywhere relative to the layer's box, so the bounding box of the four points is
// what shrinks. The bounds need a full pass before the second pass overwrites the points.
void shrinkPin(CornerPin& pin, float p) {
    double minX = std::numeric_limits<double>::max(), maxX = -minX;
    double minY = minX, maxY = -minX;
    forEachPinPoint(pin, [&](Point& q) {
        minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    });
    const Point c{(minX + maxX) / 2, (minY + maxY) / 2};
    const Size s{maxX - minX, maxY - minY};
    const Point nc{shrinkAxis(c.x, kShrinkCenter.x, p), shrinkAxis(c.y, kShrinkCenter.y, p)};
    const Size ns{shrinkAxis(s.width, kShrinkSize.width, p),
                  shrinkAxis(s.height, kShrinkSize.height, p)};
    forEachPinPoint(pin, [&](Point& q) {
        q = {mapAxis(q.x, c.x, s.width, nc.x, ns.width),
             mapAxis(q.y, c.y, s.height, nc.y, ns.height)};
    });
}

void shrink(RenderLayer& layer, float p) {
    layer.center = {shrinkAxis(layer.center.x, kShrinkCenter.x, p),
                    shrinkAxis(layer.center.y, kShrinkCenter.y, p)};
    layer.size = {shrinkAxis(layer.size.width, kShrinkSize.width, p),
                  shrinkAxis(layer.size.height, kShrinkSize.height, p)};
    if (layer.cornerPin) shrinkPin(*layer.cornerPin, p);
}

// Holds sums while the layers are walked and averages afterwards; dx and dy are offsets, sx and sy
// are size ratios.
struct GroupMotion {
    double dx = 0, dy = 0, sx = 0, sy = 0;
    int count = 0;
};

double sizeRatio(double incoming, double outgoing) {
    return outgoing > kMinimumSide ? incoming / outgoing : 1;
}

// Layers hidden before and after the take stay out of its frames too.
std::vector<const LayerState*> visibleLayers(const MixerScene& scene) {
    // The pointers lead into scene.layers, so the scene must outlive the list and stay unchanged
    // meanwhile.
    std::vector<const LayerState*> layers;
    for (const auto& layer : scene.layers)
        if (!layer.hidden) layers.push_back(&layer);
    return layers;
}

// When several layers share a source, the first in list order wins, so the order of the list
// decides the pairing.
const LayerState* firstWithSource(const std::vector<const LayerState*>& layers,
                                  const std::string& sourceID) {
    auto it = std::find_if(layers.begin(), layers.end(),
                           [&](const LayerState* l) { return l->sourceID == sourceID; });
    return it == layers.end() ? nullptr : *it;
}

std::map<Uuid, GroupMotion> matchMoveGroupMotion(const std::vector<const LayerState*>& from,
                                                 const std::vector<const LayerState*>& to) {
    std::map<Uuid, GroupMotion> sums;
    for (const LayerState* out : from) {
        if (!out->groupID) continue;
        const LayerState* in = firstWithSource(to, out->sourceID);
        if (!in) continue;
        // The entry is created only after a partner is found, so every group in the map has a
        // count of at least 1 and the averaging below never divides by zero.
        auto& g = sums[*out->groupID];
        g.dx += in->center.x - out->center.x;
        g.dy += in->center.y - out->center.y;
        g.sx += sizeRatio(in->size.width, out->size.width);
        g.sy += sizeRatio(in->size.height, out->size.height);
        g.count += 1;
    }
    for (auto& [id, g] : sums) {
        // Two matched members that move by 0.2 and 0.4 give their group a dx of 0.3.
        g.dx /= g.count, g.dy /= g.count, g.sx /= g.count, g.sy /= g.count;
    }
    return sums;
}

const GroupMotion* motionOf(const std::map<Uuid, GroupMotion>& motions, const LayerState& layer) {
    if (!layer.groupID) return nullptr;
    auto it = motions.find(*layer.groupID);
    return it == motions.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<RenderLayer> slideFrame(const MixerScene& from, const MixerScene& to, float p,
                                    double now) {
    auto layers = from.renderPlan(now, 1).layers;
    // At p = 0.25 the outgoing scene sits 0.25 to the left and the incoming one 0.75 to the right,
    // so the two stay edge to edge.
    for (auto& layer : layers) shiftX(layer, -p);
    auto incoming = to.renderPlan(now, 1).layers;
    for (auto& layer : incoming) {
        shiftX(layer, 1 - p);
        layers.push_back(std::move(layer));
    }
    return layers;
}

std::vector<RenderLayer> shrinkToCornerFrame(const MixerScene& from, const MixerScene& to, float p,
                                             double now) {
    // The incoming scene goes in first and at full opacity, as the shrinking layers have to draw
    // over it.
    auto layers = to.renderPlan(now, 1).layers;
    auto outgoing = from.renderPlan(now, 1).layers;
    for (auto& layer : outgoing) {
        shrink(layer, p);
        layers.push_back(std::move(layer));
    }
    return layers;
}

std::vector<RenderLayer> matchMoveFrame(const MixerScene& fromScene, const MixerScene& toScene,
                                        float p) {
    const auto from = visibleLayers(fromScene);
    auto to = visibleLayers(toScene);
    // Must run before `to` is sorted below, because sorting could change which of several layers
    // with the same source is matched.
    const auto motions = matchMoveGroupMotion(from, to);
    std::vector<RenderLayer> layers;

    for (const LayerState* out : from) {
        // Layers with a partner are drawn in the second loop, where they morph; here they would
        // appear twice.
        if (firstWithSource(to, out->sourceID)) continue;
        RenderLayer layer(*out);
        layer.opacity *= 1 - p;
        if (const auto* g = motionOf(motions, *out)) {
            layer.center.x += g->dx * p;
            layer.center.y += g->dy * p;
            // A ratio of 2 gives a factor of 1.5 at p = 0.5, and p = 0 leaves the size as it was.
            layer.size.width *= 1 + (g->sx - 1) * p;
            layer.size.height *= 1 + (g->sy - 1) * p;
        }
        layers.push_back(std::move(layer));
    }

    // Stable, so layers of equal zOrder keep their order in the scene.
    std::stable_sort(to.begin(), to.end(), [](const LayerState* a, const LayerState* b) {
        return a->zOrder < b->zOrder;
    });
    for (const LayerState* in : to) {
        if (const LayerState* out = firstWithSource(from, in->sourceID)) {
            layers.push_back(interpolateLayer(*out, *in, p));
            continue;
        }
        RenderLayer layer(*in);
        layer.opacity *= p;
        if (const auto* g = motionOf(motions, *in)) {
            // Starts the layer back by the group's whole offset and lets it arrive at its own
            // place at p = 1: with dx 0.3 and p = 0.25 it is still 0.225 short.
            layer.center.x -= g->dx * (1 - p);
            layer.center.y -= g->dy * (1 - p);
        }
        layers.push_back(std::move(layer));
    }
    return layers;
}

}  // namespace qm
