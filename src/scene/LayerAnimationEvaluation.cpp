/*
 * Computes how a layer's entrance, exit and continuous loop change its drawn place, size, rotation
 * and opacity at time t. The three are applied in that order to the same layer, each building on
 * what the earlier ones left, so the layer must come in with its stored values on every frame.
 * Nothing is remembered between calls.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene/LayerAnimation.h"
#include "scene/RenderLayer.h"

namespace qm {

namespace {
constexpr double kMinimumDuration = 0.05;
constexpr double kMinimumSpeed = 0.05;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Below the minimum, or not a number, counts as the minimum.
double atLeast(double value, double minimum) { return value >= minimum ? value : minimum; }

// Not clamped: callers read a negative result as not started and 1 or more as finished. A duration
// of 0 counts as 0.05, so 0.025 after the start gives 0.5.
double progress(double t, double start, double duration) {
    return (t - start) / atLeast(duration, kMinimumDuration);
}

void addTo(float& field, double increment) { field += static_cast<float>(increment); }
void multiply(float& field, double factor) { field *= static_cast<float>(factor); }

void applyLoop(LayerAnimation::Kind kind, double speed, RenderLayer& layer, double t) {
    using Kind = LayerAnimation::Kind;
    const double s = atLeast(speed, kMinimumSpeed);
    switch (kind) {
        case Kind::none:
            return;
        case Kind::fade:
            // At speed 1 a cycle takes 5 units of t: factor 0 at t = 0, 1 at 2.5.
            multiply(layer.opacity, (1 - std::cos(t * kTwoPi * 0.2 * s)) / 2);
            return;
        case Kind::rotateCW:
            addTo(layer.rotation, t * kTwoPi * 0.1 * s);
            return;
        case Kind::rotateCCW:
            addTo(layer.rotation, t * -kTwoPi * 0.1 * s);
            return;
        case Kind::jitter: {
            const double a = t * (6 * s);
            // The weights sum to 1, so each axis strays at most 0.012; the unequal frequencies
            // keep x and y out of step.
            layer.center.x += 0.012 * (0.6 * std::sin(a) + 0.4 * std::sin(1.7 * a + 1.3));
            layer.center.y += 0.012 * (0.4 * std::sin(2.3 * a + 0.7) + 0.6 * std::cos(1.3 * a));
            addTo(layer.rotation, 0.025 * std::sin(0.9 * a));
            return;
        }
    }
}
}  // namespace

void LayerAnimation::apply(RenderLayer& layer, double t) const {
    if (enterAt) {
        const double p = progress(t, *enterAt, enterDuration);
        if (p < 0) {
            applyMove(enter, layer, 1);
        } else if (p < 1) {
            // Slows towards the resting place: halfway through, only 0.125 of the move is left.
            applyMove(enter, layer, std::pow(1 - p, 3));
        }
    }
    if (exitAt) {
        const double p = progress(t, *exitAt, exitDuration);
        if (p >= 1) {
            layer.opacity = 0;
        } else if (p >= 0) {
            applyMove(exit, layer, p * p * p);
        }
    }
    applyLoop(kind, speed, layer, t);
}

void LayerAnimation::applyMove(Move move, RenderLayer& layer, double amount) {
    const double m = std::clamp(amount, 0.0, 1.0);
    switch (move) {
        case Move::none:
            return;
        case Move::fade:
            multiply(layer.opacity, 1 - m);
            return;
        case Move::pop: {
            // The floor keeps a full pop from reducing the size to zero.
            const double k = std::max(1 - m, 0.001);
            layer.size.width *= k;
            layer.size.height *= k;
            multiply(layer.opacity, 1 - 0.4 * m);
            return;
        }
        case Move::slideLeft:
            // With width 0.4 and centre 0.5, a full slide puts the centre at -0.4 and the right
            // edge at -0.2, outside the canvas.
            layer.center.x -= m * (layer.size.width + 0.5);
            return;
        case Move::slideRight:
            layer.center.x += m * (layer.size.width + 0.5);
            return;
        case Move::slideTop:
            layer.center.y -= m * (layer.size.height + 0.5);
            return;
        case Move::slideBottom:
            layer.center.y += m * (layer.size.height + 0.5);
            return;
    }
}

}  // namespace qm
