#include "ui/mixer/LevelBar.h"

#include <QPainter>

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
    return {fill > 0.5 ? quarterPoints(fill) : 0, meterZone(dB), dim_, forceRed_};
}

void LevelBar::refresh() {
    const Look next = look();
    if (next == drawn_) return;
    drawn_ = next;
    update();
}

void LevelBar::resizeEvent(QResizeEvent*) { drawn_ = look(); }

void LevelBar::paintEvent(QPaintEvent*) {
    const Look now = look();
    drawn_ = now;
    const QColor red = themeColor(ThemeColor::red);
    const QPixmap& backdrop =
        backdrop_.get(*this, now.forceRed, [&](QPainter& painter, double w, double h) {
            fillRounded(painter, QRectF(0, 0, w, h), 3,
                        withOpacity(now.forceRed ? red : Qt::black, 0.3));
            for (double at : {0.4, 0.6, 0.8})
                painter.fillRect(QRectF(at * w, 0, 0.5, h), withOpacity(Qt::white, 0.1));
        });
    QPainter painter(this);
    if (now.dim) painter.setOpacity(0.35);
    painter.drawPixmap(0, 0, backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    if (now.fillQuarters > 0) {
        fillRounded(painter, QRectF(0, 0, now.fillQuarters / 4.0, h), 3,
                    now.forceRed ? red : zoneColor(now.zone));
    }
}

}  // namespace qm
