/*
 * Samples keyframed tracks at a point in time. Positions, sizes, rotation, opacity, yaw and pitch
 * follow cubic Hermite segments whose slopes come from keyframeTangent, and the remaining layer
 * fields come from interpolateLayer. The tangent and pose functions expect keyframes already
 * sorted by time, while sampleKeyframeLayer sorts a copy itself.
 */
#include "switcher/KeyframeSampling.h"

#include <algorithm>
#include <cmath>

#include "switcher/LayerInterpolation.h"

namespace qm {

namespace {

constexpr double kMinimumSegment = 0.0001;

// Progress is a float, so keyframe times are narrowed before comparing; otherwise 0.1f would not
// equal a stored time of 0.1.
float narrowedTime(const TransitionKeyframe& k) { return static_cast<float>(k.time); }

// The floor keeps keyframes at the same time from causing a division by zero.
double segmentLength(double t0, double t1) { return std::max(t1 - t0, kMinimumSegment); }

double curveAt(std::span<const TransitionKeyframe> sorted, std::size_t i0, CurveValue value,
               double u) {
    const double h = segmentLength(sorted[i0].time, sorted[i0 + 1].time);
    return hermite(curveValue(sorted[i0], value), curveValue(sorted[i0 + 1], value),
                   keyframeTangent(sorted, i0, value), keyframeTangent(sorted, i0 + 1, value), h,
                   u);
}

}  // namespace

double curveValue(const TransitionKeyframe& k, CurveValue value) {
    switch (value) {
        case CurveValue::centerX:
            return k.state.center.x;
        case CurveValue::centerY:
            return k.state.center.y;
        case CurveValue::width:
            return k.state.size.width;
        case CurveValue::height:
            return k.state.size.height;
        case CurveValue::rotation:
            return static_cast<double>(k.state.rotation);
        case CurveValue::opacity:
            return static_cast<double>(k.state.opacity);
        case CurveValue::yawDeg:
            return k.yawDeg;
        case CurveValue::pitchDeg:
            return k.pitchDeg;
    }
    return 0;
}

double keyframeTangent(std::span<const TransitionKeyframe> sorted, std::size_t i,
                       CurveValue value) {
    const std::size_t n = sorted.size();
    // Testing n < 3 first also keeps n - 1 from wrapping round on an empty list.
    if (n < 3 || i == 0 || i >= n - 1) return 0;
    const auto& previous = sorted[i - 1];
    const auto& current = sorted[i];
    const auto& next = sorted[i + 1];
    // Equal neighbouring states form a hold; a zero slope lets the motion come to rest there
    // instead of running into it at speed.
    if (current.state == previous.state || current.state == next.state) return 0;
    const double h0 = segmentLength(previous.time, current.time);
    const double h1 = segmentLength(current.time, next.time);
    const double y0 = curveValue(previous, value);
    const double y1 = curveValue(current, value);
    const double y2 = curveValue(next, value);
    const double d0 = (y1 - y0) / h0;
    const double d1 = (y2 - y1) / h1;
    // Slopes of opposite sign mark a peak or dip, and a zero slope a flat stretch.
    if (d0 * d1 <= 0) return 0;
    // Values 0, 0.1 and 1 at times 0, 0.5 and 1 have one-sided slopes 0.2 and 1.8, so the centred
    // slope of 1 is cut to 0.6.
    const double limit = 3 * std::min(std::abs(d0), std::abs(d1));
    return std::clamp((y2 - y0) / (h0 + h1), -limit, limit);
}

double hermite(double y0, double y1, double m0, double m1, double h, double u) {
    const double u2 = u * u;
    const double u3 = u2 * u;
    // Slopes are per unit of time but u is a fraction of the segment, hence the factor h. The
    // result is y0 at u = 0 and y1 at u = 1.
    return (2 * u3 - 3 * u2 + 1) * y0 + (u3 - 2 * u2 + u) * h * m0 + (3 * u2 - 2 * u3) * y1 +
           (u3 - u2) * h * m1;
}

std::vector<TransitionKeyframe> sortedByTime(std::span<const TransitionKeyframe> keyframes) {
    std::vector<TransitionKeyframe> sorted(keyframes.begin(), keyframes.end());
    // Stable, so keyframes at the same time keep their stored order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    return sorted;
}

std::optional<RenderLayer> sampleKeyframeLayer(std::span<const TransitionKeyframe> keyframes,
                                               float p) {
    if (keyframes.empty()) return std::nullopt;
    const auto sorted = sortedByTime(keyframes);
    if (sorted.size() == 1 || p <= narrowedTime(sorted.front())) {
        return RenderLayer(sorted.front().state);
    }
    if (p >= narrowedTime(sorted.back())) return RenderLayer(sorted.back().state);

    std::size_t i0 = sorted.size();
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        // Both ends are inclusive and the first match wins, so p exactly on an inner keyframe ends
        // the earlier segment with u = 1.
        if (narrowedTime(sorted[i]) <= p && p <= narrowedTime(sorted[i + 1])) {
            i0 = i;
            break;
        }
    }
    // Reached when no comparison holds, as with a NaN progress.
    if (i0 == sorted.size()) return RenderLayer(sorted.back().state);
    const auto& k0 = sorted[i0];
    const auto& k1 = sorted[i0 + 1];
    if (k0.state == k1.state) return RenderLayer(k0.state);

    const float t0 = narrowedTime(k0);
    const float t1 = narrowedTime(k1);
    // Segments too short to divide by stay at their first keyframe.
    const float u = t1 - t0 > static_cast<float>(kMinimumSegment) ? (p - t0) / (t1 - t0) : 0.0f;
    // Supplies the fields without a curve; the curved ones are overwritten below.
    RenderLayer layer = interpolateLayer(k0.state, k1.state, u);

    const auto curve = [&](CurveValue value) { return curveAt(sorted, i0, value, u); };
    layer.center = {curve(CurveValue::centerX), curve(CurveValue::centerY)};
    layer.size = {std::max(0.0, curve(CurveValue::width)),
                  std::max(0.0, curve(CurveValue::height))};
    layer.rotation = static_cast<float>(curve(CurveValue::rotation));
    layer.opacity = std::clamp(static_cast<float>(curve(CurveValue::opacity)), 0.0f, 1.0f);
    // A flip closes the layer along its axis and opens it again: the factor is 1 at u = 0, 0.5 at
    // u = 0.25 and 0 at the middle.
    const double narrowing = std::abs(1.0 - 2.0 * u);
    if (k0.state.flipHorizontal != k1.state.flipHorizontal) layer.size.width *= narrowing;
    if (k0.state.flipVertical != k1.state.flipVertical) layer.size.height *= narrowing;
    return layer;
}

std::pair<double, double> sampleYawPitch(std::span<const TransitionKeyframe> sorted, double t) {
    if (sorted.empty()) return {0, 0};
    const auto pose = [](const TransitionKeyframe& k) { return std::pair{k.yawDeg, k.pitchDeg}; };
    // Written as a negation so that a NaN time yields the first pose.
    if (sorted.size() == 1 || !(t > sorted.front().time)) return pose(sorted.front());
    if (t >= sorted.back().time) return pose(sorted.back());
    // The search stops at the first keyframe at or after t, or at the last one, so i - 1 and i
    // enclose t.
    std::size_t i = 1;
    while (i + 1 < sorted.size() && !(t <= sorted[i].time)) ++i;
    const double u = (t - sorted[i - 1].time) / segmentLength(sorted[i - 1].time, sorted[i].time);
    return {curveAt(sorted, i - 1, CurveValue::yawDeg, u),
            curveAt(sorted, i - 1, CurveValue::pitchDeg, u)};
}

}  // namespace qm
