/*
 * Blends two layer states into the layer shown between them by applying overloaded lerp helpers
 * field by field. The helpers build on each other: points, sizes, colours and corner radii all
 * come down to the two scalar forms. The result depends only on the arguments. Nothing clamps t,
 * so a value outside 0 to 1 extrapolates.
 */
#include "switcher/LayerInterpolation.h"

#include <cmath>

namespace qm {

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }
float lerp(float a, float b, float t) { return a + (b - a) * t; }

Point lerp(const Point& a, const Point& b, double t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}

Size lerp(const Size& a, const Size& b, double t) {
    return {lerp(a.width, b.width, t), lerp(a.height, b.height, t)};
}

RGBAColor lerp(const RGBAColor& a, const RGBAColor& b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

CornerRadii lerp(const CornerRadii& a, const CornerRadii& b, float t) {
    return {lerp(a.topLeft, b.topLeft, t), lerp(a.topRight, b.topRight, t),
            lerp(a.bottomLeft, b.bottomLeft, t), lerp(a.bottomRight, b.bottomRight, t)};
}

}  // namespace

std::optional<CornerPin> interpolateCornerPin(const std::optional<CornerPin>& a,
                                              const std::optional<CornerPin>& b, float t) {
    if (!a && !b) return std::nullopt;
    const CornerPin& from = a ? *a : kIdentityCornerPin;
    const CornerPin& to = b ? *b : kIdentityCornerPin;
    return CornerPin{lerp(from.topLeft, to.topLeft, t), lerp(from.topRight, to.topRight, t),
                     lerp(from.bottomLeft, to.bottomLeft, t),
                     lerp(from.bottomRight, to.bottomRight, t)};
}

RenderLayer interpolateLayer(const LayerState& a, const LayerState& b, float t) {
    // A field that gets no line of its own below has b's value from t = 0 on.
    RenderLayer out(b);
    out.center = lerp(a.center, b.center, t);
    out.size = lerp(a.size, b.size, t);
    // Runs straight through the numbers: from 3 to -3 it passes 0 at t = 0.5.
    out.rotation = lerp(a.rotation, b.rotation, t);
    out.opacity = lerp(a.opacity, b.opacity, t);
    out.cropRect = {lerp(a.cropRect.origin, b.cropRect.origin, t),
                    lerp(a.cropRect.size, b.cropRect.size, t)};
    out.corners = lerp(a.corners, b.corners, t);
    out.borderColor = lerp(a.borderColor, b.borderColor, t);
    out.borderWidth = lerp(a.borderWidth, b.borderWidth, t);
    out.shadowOpacity = lerp(a.shadowOpacity, b.shadowOpacity, t);
    out.shadowRadius = lerp(a.shadowRadius, b.shadowRadius, t);
    out.shadowOffset = lerp(a.shadowOffset, b.shadowOffset, t);
    // Scales the size already interpolated above, so it has to come after it. With widths 0.4 and
    // 0.6 at t = 0.25 the blend is 0.45, the factor 0.5 and the width 0.225.
    const double narrowing = std::abs(1.0 - 2.0 * t);
    if (a.flipHorizontal != b.flipHorizontal) {
        out.size.width *= narrowing;
        out.flipHorizontal = t < 0.5f ? a.flipHorizontal : b.flipHorizontal;
    }
    if (a.flipVertical != b.flipVertical) {
        out.size.height *= narrowing;
        out.flipVertical = t < 0.5f ? a.flipVertical : b.flipVertical;
    }
    out.fill = true;
    out.cornerPin = interpolateCornerPin(a.cornerPin, b.cornerPin, t);
    out.maskMode = MaskMode::none;
    out.maskPolygons.clear();
    return out;
}

}  // namespace qm
