/*
 * Paints a thin vertical line broken in the middle by a small label turned to read upwards. The
 * geometry is worked out from the current size at each paint, so nothing is kept between paints.
 */
#include "ui/mixer/OutputsDivider.h"

#include <QPainter>

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/MeterPainting.h"

namespace qm {

namespace {
constexpr double labelHeight = 30;
}

OutputsDivider::OutputsDivider(QWidget* parent) : QWidget(parent) {
    setFixedWidth(18);
    setAttribute(Qt::WA_TranslucentBackground);
}

void OutputsDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double w = width(), h = height();
    // At height 170 each line is (170 - 30) / 2 = 70 long, leaving 70 to 100 for the label; below
    // 30 the clamp gives no lines.
    const double lineLength = std::max(0.0, (h - labelHeight) / 2);
    const QColor line = withOpacity(foregroundColor(Foreground::secondary), 0.35);
    painter.fillRect(QRectF((w - 1) / 2, 0, 1, lineLength), line);
    painter.fillRect(QRectF((w - 1) / 2, h - lineLength, 1, lineLength), line);
    painter.save();
    painter.translate(w / 2, h / 2);
    painter.rotate(-90);
    painter.setFont(systemFont(9, QFont::Black));
    painter.setPen(foregroundColor(Foreground::secondary));
    // After the quarter turn x runs along the widget's height, so the label's length is the
    // rectangle's width and the widget's width its height.
    painter.drawText(QRectF(-labelHeight / 2, -w / 2, labelHeight, w), Qt::AlignCenter,
                     QStringLiteral("OUT"));
    painter.restore();
}

}  // namespace qm
