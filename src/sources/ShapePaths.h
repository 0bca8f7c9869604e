#pragma once

#include <QPainterPath>
#include <QRectF>

#include "sources/ShapeConfig.h"

namespace qm {

// Outlines of the shape source in a y-up drawing space, fitted to `box`.
QPainterPath shapePath(ShapeType type, const QRectF& box);
// n vertices on the circle of radius min(w, h) / 2, the first at angle `rotation`.
QPainterPath polygonPath(int sides, const QRectF& box, double rotation);
// 2n vertices alternating between the outer radius and 0.42 of it, the first straight below.
QPainterPath starPath(int points, const QRectF& box);
// The heart curve through 121 points, its tip at the bottom of the box.
QPainterPath heartPath(const QRectF& box);

}  // namespace qm
