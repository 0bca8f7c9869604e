#include "ui/mixer/MeterScale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/MeterMath.h"
#include "ui/mixer/MeterPainting.h"

namespace qm {

namespace {
// A label with the middle of its trailing edge at (x, y), moved inside the scale's height so
// that the end labels are not cut in half.
void drawTrailing(QPainter& painter, double x, double y, double height, const QString& text) {
    const double half = QFontMetricsF(painter.font()).height() / 2;
    const double middle = std::clamp(y, half, std::max(half, height - half));
    painter.drawText(QRectF(0, middle - 20, x, 40), Qt::AlignRight | Qt::AlignVCenter, text);
}
}  // namespace

MeterScale::MeterScale(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void MeterScale::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double w = width(), h = height();
    const QColor tick = withOpacity(foregroundColor(Foreground::secondary), 0.5);
    painter.setFont(systemFont(10));
    for (int mark : meterMarks) painter.fillRect(QRectF(w - 4, markY(mark, h) - 0.5, 4, 1), tick);
    for (const auto& label : scaleLabels(h)) {
        painter.setPen(
            foregroundColor(label.tertiary ? Foreground::tertiary : Foreground::secondary));
        drawTrailing(painter, w - 6, label.y, h, QString::fromStdString(label.text));
    }
}

}  // namespace qm
