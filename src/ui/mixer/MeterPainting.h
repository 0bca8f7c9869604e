#pragma once

#include <QColor>
#include <QRectF>

#include "ui/kit/Theme.h"
#include "ui/mixer/MeterMath.h"

class QPainter;

namespace qm {

// What the meter drawings share: colours, rounded fills and the grid of the vertical meters.
QColor zoneColor(MeterZone zone);
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
// One 0.5-high line at each negative mark, white at 8 %.
void drawMeterGrid(QPainter& painter, double width, double height);
// A length in quarter points, the finest step a meter tells apart when it compares its looks.
int quarterPoints(double length);

}  // namespace qm
