/*
 * Draws a horizontal level bar from a snapshot of its look. Each setter stores its value and calls
 * refresh(), which compares the new look with the last one and schedules the smallest repaint that
 * covers the change. paintEvent() draws from that snapshot alone, so drawn_ must be current before
 * a paint.
 */
#include "ui/mixer/LevelBar.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "ui/kit/Theme.h"
#include "ui/mixer/MeterPainting.h"

namespace qm {

LevelBar::LevelBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(8);
    setAttribute(Qt::WA_TranslucentBackground);
    drawn_ = look();
}

void LevelBar::setLevel(float level) {
    level_ = level;
    refresh();
}

void LevelBar::setDim(bool dim) {
    dim_ = dim;
    refresh();
}

void LevelBar::setForceRed(bool forceRed) {
    forceRed_ = forceRed;
    refresh();
}

LevelBar::Look LevelBar::look() const {
    const float dB = meterDB(level_);
    const double fill = double(meterFraction(dB)) * width();
    // A fill of half a point or less counts as none. Level 0.5 on a bar 100 wide is about -6.02
    // dB, a fill of 89.97 points: 360 quarters, yellow.
    return {fill > 0.5 ? quarterPoints(fill) : 0, meterZone(dB), dim_, forceRed_};
}

void LevelBar::refresh() {
    const Look next = look();
    if (next == drawn_) return;
    const Look was = std::exchange(drawn_, next);
    // Both flags alter the track as well as the fill, so no partial band would do.
    if (was.forceRed != next.forceRed || was.dim != next.dim) return update();
    // A new colour paints all of the fill again, else only its end moves.
    const bool recolour = was.zone != next.zone;
    // In one zone, a drop from 360 to 320 quarters repaints only the stretch from 80 to 90, plus
    // the margin band() adds.
    const int start = recolour ? 0 : was.fillQuarters;
    const int end = recolour ? std::max(was.fillQuarters, next.fillQuarters) : next.fillQuarters;
    update(fill_.band(*this, start / 4.0, end / 4.0));
}

// The fill is a share of the width, so the snapshot is taken anew; Qt itself repaints a resized
// widget.
void LevelBar::resizeEvent(QResizeEvent*) { drawn_ = look(); }

void LevelBar::paintEvent(QPaintEvent*) {
    const Look& now = drawn_;
    const QColor red = themeColor(ThemeColor::red);
    QPainter painter(this);
    if (now.dim) painter.setOpacity(0.35);
    painter.setRenderHint(QPainter::Antialiasing);
    // The flag doubles as the variant number, 0 or 1, because the red track needs a picture of its
    // own.
    fill_.paint(
        painter, *this, now.forceRed,
        [&](QPainter& track, double w, double h) {
            fillRounded(track, QRectF(0, 0, w, h), 3,
                        withOpacity(now.forceRed ? red : Qt::black, 0.3));
            for (double at : {0.4, 0.6, 0.8})
                track.fillRect(QRectF(at * w, 0, 0.5, h), withOpacity(Qt::white, 0.1));
        },
        QRectF(rect()), now.fillQuarters, now.forceRed ? red : zoneColor(now.zone));
}

}  // namespace qm
