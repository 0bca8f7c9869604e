#include "ui/mixer/VMeter.h"

#include <QPainter>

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
    return {fill > 1 ? quarterPoints(fill) : 0, meterZone(dB), forceRed_};
}

void VMeter::refresh() {
    const Look next = look();
    if (next == drawn_) return;
    drawn_ = next;
    update();
}

void VMeter::resizeEvent(QResizeEvent*) { drawn_ = look(); }

void VMeter::paintEvent(QPaintEvent*) {
    const Look now = look();
    drawn_ = now;
    const QColor red = themeColor(ThemeColor::red);
    const QPixmap& backdrop =
        backdrop_.get(*this, now.forceRed, [&](QPainter& painter, double w, double h) {
            fillRounded(painter, QRectF(0, 0, w, h), 3,
                        now.forceRed ? withOpacity(red, 0.3) : withOpacity(Qt::black, 0.4));
            drawMeterGrid(painter, w, h);
        });
    QPainter painter(this);
    painter.drawPixmap(0, 0, backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    if (now.fillQuarters > 0) {
        const double fh = now.fillQuarters / 4.0;
        fillRounded(painter, QRectF(0, h - fh, w, fh), 3, now.forceRed ? red : zoneColor(now.zone));
    }
}

}  // namespace qm
