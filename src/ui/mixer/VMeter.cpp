/*
 * Draws a vertical level meter and repaints as little of it as it can. Each setter stores its
 * input and calls `refresh`, which reduces it to a `Look` and compares that with the one last
 * recorded. Painting reads the recorded look and not the raw level, so `drawn_` has to be updated
 * before a repaint is requested.
 */
#include "ui/mixer/VMeter.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "ui/kit/Theme.h"
#include "ui/mixer/MeterPainting.h"

namespace qm {

VMeter::VMeter(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    drawn_ = look();
}

void VMeter::setLevel(float level) {
    level_ = level;
    refresh();
}

void VMeter::setForceRed(bool forceRed) {
    forceRed_ = forceRed;
    refresh();
}

VMeter::Look VMeter::look() const {
    const float dB = meterDB(level_);
    const double fill = double(meterFraction(dB)) * height();
    // Fill is held in quarter points, so level changes too small to move it by a quarter cause no
    // repaint; a fill of one point or less counts as empty.
    return {fill > 1 ? quarterPoints(fill) : 0, meterZone(dB), forceRed_};
}

void VMeter::refresh() {
    const Look next = look();
    if (next == drawn_) return;
    const Look was = std::exchange(drawn_, next);
    // Forced red changes the track as well as the fill, so a partial repaint would not do.
    if (was.forceRed != next.forceRed) return update();
    const double h = height();
    // A new colour paints all of the fill again, else only its end moves.
    const bool recolour = was.zone != next.zone;
    const int start = recolour ? 0 : was.fillQuarters;
    const int end = recolour ? std::max(was.fillQuarters, next.fillQuarters) : next.fillQuarters;
    // Quarters count from the bottom while y runs down: at height 170, going from 200 to 240
    // quarters repaints y 120 to 110. With a new colour the band starts at the bottom and reaches
    // the higher of the two fills.
    update(fill_.band(*this, h - start / 4.0, h - end / 4.0));
}

// The fill depends on the height, so the look is taken again; Qt repaints a resized widget itself.
void VMeter::resizeEvent(QResizeEvent*) { drawn_ = look(); }

void VMeter::paintEvent(QPaintEvent*) {
    const Look& now = drawn_;
    const QColor red = themeColor(ThemeColor::red);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fill_.paint(
        painter, *this, now.forceRed,
        [&](QPainter& track, double w, double h) {
            fillRounded(track, QRectF(0, 0, w, h), 3,
                        now.forceRed ? withOpacity(red, 0.3) : withOpacity(Qt::black, 0.4));
            drawMeterGrid(track, w, h);
        },
        QRectF(rect()), now.fillQuarters, now.forceRed ? red : zoneColor(now.zone));
}

}  // namespace qm
