/*
 * Builds the closed outlines that `shapePath` selects by shape type. Rectangle and circle stretch
 * to the whole box, and the heart is scaled to its width and height separately; the square, the
 * polygons and the star are sized by the shorter side and centred. Polygon, star and heart compute
 * a list of vertices and share `closedPolygon` to turn it into a path.
 */
#include "sources/ShapePaths.h"

#include <QPolygonF>
#include <cmath>
#include <numbers>

namespace qm {

namespace {
constexpr double kPi = std::numbers::pi;

QPainterPath closedPolygon(const QPolygonF& points) {
    QPainterPath path;
    // A side or point count of zero or less leaves the list empty and yields an empty path.
    if (points.isEmpty()) {
        path.closeSubpath();
        return path;
    }
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}
}  // namespace

QPainterPath polygonPath(int sides, const QRectF& box, double rotation) {
    const double r = std::min(box.width(), box.height()) / 2;
    QPolygonF points;
    for (int k = 0; k < sides; ++k) {
        const double theta = rotation + 2 * kPi * k / sides;
        points << box.center() + QPointF(r * std::cos(theta), r * std::sin(theta));
    }
    return closedPolygon(points);
}

QPainterPath starPath(int points, const QRectF& box) {
    const double outer = std::min(box.width(), box.height()) / 2;
    const int count = 2 * points;
    QPolygonF vertices;
    for (int k = 0; k < count; ++k) {
        // The angle steps by half a point, and even steps take the outer radius. With five points
        // the step is 36°: an outer vertex at −90°, an inner one at −54°, the next outer one at
        // −18°.
        const double theta = 2 * kPi * k / count - kPi / 2;
        const double r = k % 2 == 0 ? outer : 0.42 * outer;
        vertices << box.center() + QPointF(r * std::cos(theta), r * std::sin(theta));
    }
    return closedPolygon(vertices);
}

QPainterPath heartPath(const QRectF& box) {
    const double w = box.width();
    const double h = box.height();
    QPolygonF points;
    for (int k = 0; k <= 120; ++k) {
        const double t = 2 * kPi * k / 120;
        const double s = std::sin(t);
        // The sine term runs from −16 to 16, so adding 16 and dividing by 32 maps it onto the box
        // width. The height works alike: at t = π the cosines sum to −17, which gives 0, the tip;
        // at t = 0 they sum to 5, which gives 22/29, the notch between the lobes.
        const double x = box.left() + w * (16 * s * s * s + 16) / 32;
        const double y = box.top() + h *
                                         (13 * std::cos(t) - 5 * std::cos(2 * t) -
                                          2 * std::cos(3 * t) - std::cos(4 * t) + 17) /
                                         29;
        points << QPointF(x, y);
    }
    return closedPolygon(points);
}

QPainterPath shapePath(ShapeType type, const QRectF& box) {
    QPainterPath path;
    switch (type) {
        case ShapeType::rectangle:
            path.addRect(box);
            return path;
        case ShapeType::square: {
            const double side = std::min(box.width(), box.height());
            QRectF square(0, 0, side, side);
            square.moveCenter(box.center());
            path.addRect(square);
            return path;
        }
        case ShapeType::circle:
            path.addEllipse(box);
            return path;
        case ShapeType::hexagon:
            // The 30° start puts vertices at the top and bottom and leaves the left and right
            // sides upright. The octagon's 22.5° start gives it flat sides in all four directions.
            return polygonPath(6, box, kPi / 6);
        case ShapeType::octagon:
            return polygonPath(8, box, kPi / 8);
        case ShapeType::star:
            return starPath(5, box);
        case ShapeType::heart:
            return heartPath(box);
    }
    return path;
}

}  // namespace qm
