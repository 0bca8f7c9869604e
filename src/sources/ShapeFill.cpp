/*
 * Paints a two-colour fill into a rectangle and converts the fill's settings to and from JSON.
 * `paintFill` branches on the style: solid, linear and radial each take one `fillRect` call, while
 * angular is built as a fan of flat wedges. Each painted colour goes through `fillColor`, which
 * works the opacity into the alpha, so the painter's own opacity is never touched. The fan reaches
 * outside the given area, so the caller must set its clip before painting.
 */
#include "sources/ShapeFill.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

#include "scene/SceneJson.h"

namespace qm {

void to_json(Json& j, const ShapeFill& fill) {
    j = Json{{"style", enumToString(kShapeFillStyles, fill.style)},
             {"color1", fill.color1},
             {"color2", fill.color2},
             {"angle", fill.angle},
             {"opacity", floatJson(fill.opacity)}};
}

// Adds no range check of its own: the drawing code takes any angle through sine and cosine, and
// `fillColor` limits the result of an oversized opacity.
void from_json(const Json& j, ShapeFill& fill) {
    requireObject(j, "ShapeFill");
    fill.style = requiredEnum(j, "style", kShapeFillStyles, "ShapeFill.Style");
    readRequired(j, "color1", fill.color1);
    readRequired(j, "color2", fill.color2);
    readRequiredDouble(j, "angle", fill.angle);
    readRequiredFloat(j, "opacity", fill.opacity);
}

// Clamps after multiplying, so alpha 0.8 at opacity 0.5 gives 0.4, and alpha 0.5 at opacity 3
// gives 1 rather than a value outside the range QColor expects.
QColor fillColor(const RGBAColor& c, float opacity) {
    const auto unit = [](float v) { return std::clamp(static_cast<double>(v), 0.0, 1.0); };
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a * opacity));
}

QGradientStops makeGradient(const ShapeFill& fill) {
    return {{0.0, fillColor(fill.color1, fill.opacity)},
            {1.0, fillColor(fill.color2, fill.opacity)}};
}

void drawAngularFill(const ShapeFill& fill, const QRectF& area, QPainter& painter) {
    constexpr int kWedges = 180;
    const QPointF c = area.center();
    // The full diagonal is twice the distance from centre to corner, so the straight outer edges
    // of the wedges still lie beyond the corners. For a 100 × 100 area the rim is at about 141 and
    // the corners at about 71.
    const double d = std::hypot(area.width(), area.height());
    const double a0 = fill.angle * std::numbers::pi / 180.0;
    const auto rim = [&](int i) {
        const double a = a0 + 2.0 * std::numbers::pi * i / kWedges;
        return c + QPointF(d * std::cos(a), d * std::sin(a));
    };
    const RGBAColor& c1 = fill.color1;
    const RGBAColor& c2 = fill.color2;
    painter.save();
    painter.setPen(Qt::NoPen);
    // Neighbouring wedges share edges: antialiasing them would leave see-through seams. The
    // caller's clip keeps its own antialiased edge.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < kWedges; ++i) {
        const float f = static_cast<float>(i) / kWedges;
        // Rises from 0 to 1 over the first half turn and falls back over the second, so no hard
        // edge appears where the sweep closes: wedge 45 gives 0.5, wedge 90 gives 1 and wedge 135
        // gives 0.5 again.
        const float t = f < 0.5f ? 2 * f : 2 * (1 - f);
        const RGBAColor mixed{c1.r + (c2.r - c1.r) * t, c1.g + (c2.g - c1.g) * t,
                              c1.b + (c2.b - c1.b) * t, c1.a + (c2.a - c1.a) * t};
        painter.setBrush(fillColor(mixed, fill.opacity));
        painter.drawPolygon(QPolygonF({c, rim(i), rim(i + 1)}), Qt::WindingFill);
    }
    painter.restore();
}

void paintFill(const ShapeFill& fill, const QRectF& area, QPainter& painter) {
    const QPointF centre = area.center();
    const double reach = std::max(area.width(), area.height()) * 0.5;
    switch (fill.style) {
        case ShapeFill::Style::solid:
            painter.fillRect(area, fillColor(fill.color1, fill.opacity));
            return;
        case ShapeFill::Style::linear: {
            const double a = fill.angle * std::numbers::pi / 180.0;
            // Half the gradient's length whatever the angle. In a 200 × 100 area the reach is 100:
            // angle 0 spans the area exactly, while angle 90 shows only the stretch from 0.25 to
            // 0.75.
            const QPointF along(std::cos(a) * reach, std::sin(a) * reach);
            QLinearGradient gradient(centre - along, centre + along);
            gradient.setStops(makeGradient(fill));
            gradient.setSpread(QGradient::PadSpread);
            painter.fillRect(area, gradient);
            return;
        }
        case ShapeFill::Style::radial: {
            QRadialGradient gradient(centre, reach);
            gradient.setStops(makeGradient(fill));
            // The corners lie farther out than `reach`; padding fills them with the second colour.
            gradient.setSpread(QGradient::PadSpread);
            painter.fillRect(area, gradient);
            return;
        }
        case ShapeFill::Style::angular:
            drawAngularFill(fill, area, painter);
            return;
    }
}

}  // namespace qm
