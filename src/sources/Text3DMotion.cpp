/*
 * Computes where the text node stands at a given time, without keeping any state between calls.
 * `restingPose` supplies the tilt and spin, `presetProgress` turns elapsed time into a fraction,
 * and `applyPreset` writes that stage of the animation over a pose. `nodeMatrix` then turns the
 * pose into a model matrix. Angles are in radians until `eulerRotation` converts them for Qt.
 */
#include "sources/Text3DMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kShortestRun = 0.5;
// Keeps the scale above zero, where the matrix could not be inverted; `backOut(0)` is 0 at the
// start of a preset.
constexpr float kMinimumScale = 0.001f;

float radiansOf(double degrees) { return static_cast<float>(degrees * kPi / 180.0); }
float atLeastMinimum(double scale) { return std::max(static_cast<float>(scale), kMinimumScale); }

void flyThrough(double p, double tx, double cameraDistance, NodePose& node) {
    const auto f = [](double v) { return static_cast<float>(v); };
    if (p < 0.3) {
        node.scale = atLeastMinimum(backOut(p / 0.3));
        node.euler = {f(tx), 0, 0};
    } else if (p < 0.55) {
        const double e = quadInOut((p - 0.3) * 4);
        node.scale = 1;
        node.euler = {f(tx * (1 - e)), f(1.4 * e), 0};
    } else if (p < 1) {
        // Starts at 0, so scale and yaw carry on from the previous phase without a jump. Halfway,
        // at p = 0.775, the cube is 0.125 and the scale 1.875; close to 1 the scale nears 8.
        const double c = std::pow((p - 0.55) / 0.45, 3);
        node.scale = 7 * c + 1;
        node.position = {0, 0, f(c * cameraDistance * 0.92)};
        node.euler = {0, f(1.4 + 0.25 * c), 0};
    } else {
        node.hidden = true;
    }
}

void popSpin(double p, double tx, NodePose& node) {
    const auto f = [](double v) { return static_cast<float>(v); };
    if (p < 0.22) {
        node.scale = atLeastMinimum(backOut(p / 0.22));
        node.euler = {f(tx), 0, 0};
    } else if (p < 0.82) {
        node.scale = 1;
        // Ends on a whole turn, so the next phase can set the yaw to 0 with no visible jump.
        node.euler = {f(tx), f(2 * kPi * quadInOut((p - 0.22) / 0.6)), 0};
    } else if (p < 1) {
        node.scale = atLeastMinimum(1 - std::pow((p - 0.82) / 0.18, 3));
        node.euler = {f(tx), 0, 0};
    } else {
        node.hidden = true;
    }
}
}  // namespace

double backOut(double x) {
    // Gives 0 at x = 0 and 1 at x = 1, with the overshoot between: x = 0.5 already yields about
    // 1.088.
    const double d = x - 1;
    return 1 + 2.70158 * d * d * d + 1.70158 * d * d;
}

double quadInOut(double u) { return u < 0.5 ? 2 * u * u : 1 - (2 - 2 * u) * (2 - 2 * u) / 2; }

double presetProgress(double elapsed, double animSeconds, bool loops) {
    // Compares with the unadjusted duration, before the 0.5 s floor applies. A one-shot run of 0.2
    // s is over at 0.2 s, although its pacing has only reached 0.4.
    if (!loops && elapsed >= animSeconds) return 1;
    const double run = animSeconds >= kShortestRun ? animSeconds : kShortestRun;
    double p = elapsed / run;
    if (loops) p -= std::trunc(p);
    return std::min(p, 1.0);
}

void applyPreset(double progress, Text3DConfig::Preset preset, double tiltXRadians,
                 double cameraDistance, NodePose& node) {
    // A finished preset hides the node and the fly-through moves it, so a reused pose would
    // otherwise stay hidden or displaced.
    node.hidden = false;
    node.position = {};
    switch (preset) {
        case Text3DConfig::Preset::none:
            return;
        case Text3DConfig::Preset::flyThrough:
            flyThrough(progress, tiltXRadians, cameraDistance, node);
            return;
        case Text3DConfig::Preset::popSpin:
            popSpin(progress, tiltXRadians, node);
            return;
    }
}

NodePose restingPose(const Text3DConfig& config, double seconds, bool animated) {
    NodePose node;
    const float tx = radiansOf(config.tiltX);
    const float ty = radiansOf(config.tiltY);
    node.euler = {tx, ty, 0};
    if (!animated) return node;
    const auto a =
        static_cast<float>(2 * kPi * std::fmod(seconds, config.spinSeconds) / config.spinSeconds);
    switch (config.spinAxis) {
        case Text3DConfig::SpinAxis::y:
            node.euler = {tx, a, 0};
            break;
        case Text3DConfig::SpinAxis::x:
            node.euler = {a, ty, 0};
            break;
        case Text3DConfig::SpinAxis::z:
            node.euler = {tx, ty, a};
            break;
        case Text3DConfig::SpinAxis::none:
            break;
    }
    return node;
}

QMatrix4x4 eulerRotation(const QVector3D& euler) {
    constexpr float kDegrees = static_cast<float>(180.0 / kPi);
    QMatrix4x4 r;
    // Each Qt call multiplies on the right, so the rotation written last, about z, acts on a
    // vertex first.
    r.rotate(euler.x() * kDegrees, 1, 0, 0);
    r.rotate(euler.y() * kDegrees, 0, 1, 0);
    r.rotate(euler.z() * kDegrees, 0, 0, 1);
    return r;
}

QMatrix4x4 nodeMatrix(const NodePose& node, const QVector3D& centre) {
    QMatrix4x4 m;
    m.translate(node.position);
    m *= eulerRotation(node.euler);
    m.scale(static_cast<float>(node.scale));
    // Acts first on a vertex: the pivot moves to the origin, is unaffected by scale and rotation,
    // and ends at `node.position`, not back at `centre`.
    m.translate(-centre);
    return m;
}

}  // namespace qm
