#pragma once

#include <QGradientStops>
#include <QRectF>
#include <array>

#include "base/JsonCoding.h"
#include "scene/RGBAColor.h"

class QColor;
class QPainter;

namespace qm {

// A fill of two colours: solid (the first colour only) or a linear, radial or angular gradient.
// Shared by the shape source and the text source's background panel.
struct ShapeFill {
    enum class Style { solid, linear, radial, angular };

    Style style = Style::solid;
    RGBAColor color1{0.3f, 0.55f, 1.0f, 1.0f};
    RGBAColor color2{0.85f, 0.3f, 0.75f, 1.0f};
    double angle = 0;  // degrees, counter-clockwise from +x (linear direction, angular start)
    float opacity = 1;

    bool operator==(const ShapeFill&) const = default;
};

inline constexpr EnumTable<ShapeFill::Style, 4> kShapeFillStyles = {{
    {ShapeFill::Style::solid, "solid"},
    {ShapeFill::Style::linear, "linear"},
    {ShapeFill::Style::radial, "radial"},
    {ShapeFill::Style::angular, "angular"},
}};

void to_json(Json& j, const ShapeFill& fill);
void from_json(const Json& j, ShapeFill& fill);

// The colour drawn for `c` with its alpha multiplied by `opacity`.
QColor fillColor(const RGBAColor& c, float opacity);

// The fill's two-colour gradient: `color1` at 0 and `color2` at 1, alphas times `opacity`.
QGradientStops makeGradient(const ShapeFill& fill);

// The angular sweep: 180 wedges of 2° from the centre of `area`, starting at `angle`, running
// color1 → color2 → color1 once around. `painter` draws in a y-up space.
void drawAngularFill(const ShapeFill& fill, const QRectF& area, QPainter& painter);

// Fills `area` (already clipped by the caller) with `fill`. Gradients are centred on `area`
// with a reach of half its larger side, and extended beyond their ends. `painter` draws in a y-up
// space, so a linear angle of 90 runs from bottom to top.
void paintFill(const ShapeFill& fill, const QRectF& area, QPainter& painter);

}  // namespace qm
