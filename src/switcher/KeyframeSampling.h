#pragma once

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "scene/RenderLayer.h"
#include "switcher/TransitionKeyframe.h"

namespace qm {

// The values that follow a monotone cubic curve between keyframes.
enum class CurveValue { centerX, centerY, width, height, rotation, opacity, yawDeg, pitchDeg };

double curveValue(const TransitionKeyframe& keyframe, CurveValue value);

// Slope of `value` at keyframe i of time-sorted keyframes, per unit of time. Zero at both ends,
// at turning points and next to a hold; elsewhere the centred slope limited to three times the
// smaller one-sided slope, so the curve never overshoots its keyframes.
double keyframeTangent(std::span<const TransitionKeyframe> sorted, std::size_t i, CurveValue value);

// Cubic Hermite between y0 and y1 over a segment of length h, at local fraction u.
double hermite(double y0, double y1, double m0, double m1, double h, double u);

// The track's layer at progress p (keyframes in any order); nullopt for no keyframes.
std::optional<RenderLayer> sampleKeyframeLayer(std::span<const TransitionKeyframe> keyframes,
                                               float p);

// Yaw and pitch in degrees at time t, from time-sorted keyframes; (0, 0) for none.
std::pair<double, double> sampleYawPitch(std::span<const TransitionKeyframe> sorted, double t);

std::vector<TransitionKeyframe> sortedByTime(std::span<const TransitionKeyframe> keyframes);

}  // namespace qm
