/*
 * Holds the drawing steps the meters have in common, from zone colours to the rounding of lengths.
 */
#include "ui/mixer/MeterPainting.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/kit/Theme.h"

namespace qm {

QColor zoneColor(MeterZone zone) {
    switch (zone) {
        case MeterZone::red:
            return themeColor(ThemeColor::red);
        case MeterZone::yellow:
            return themeColor(ThemeColor::yellow);
        case MeterZone::green:
            return themeColor(ThemeColor::green);
    }
    return themeColor(ThemeColor::green);
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    QPainterPath path;
    // Capped at half the shorter side, so a fill 2 wide with radius 3 gets rounded ends of 1.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    painter.fillPath(path, color);
}

void drawMeterGrid(QPainter& painter, double width, double height) {
    const QColor line = withOpacity(Qt::white, 0.08);
    // Starts at 1 because the first mark, 0 dB, falls on the top edge.
    for (std::size_t i = 1; i < meterMarks.size(); ++i)
        painter.fillRect(QRectF(0, markY(meterMarks[i], height), width, 0.5), line);
}

// 10.1 gives 40 and 10.2 gives 41, so smaller moves often compare equal.
int quarterPoints(double length) { return int(std::lround(length * 4)); }

}  // namespace qm
