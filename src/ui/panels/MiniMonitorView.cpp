/*
 * Shapes a fixed-size preview into a rounded picture with a red border. The mask and the border
 * come from one path helper, so they share the same corner radius.
 */
#include "ui/panels/MiniMonitorView.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/kit/Theme.h"

namespace qm {
namespace {

constexpr double kRadius = 8;

QPainterPath outline(const QRectF& bounds) {
    QPainterPath path;
    path.addRoundedRect(bounds, kRadius, kRadius);
    return path;
}

}  // namespace

MiniMonitorView::MiniMonitorView(PixelBufferProvider provider, const HostClock& clock,
                                 QWidget* parent)
    : GpuPreviewView(std::move(provider), 30, clock, nullptr, parent) {
    setFixedSize(kWidth, kHeight);
}

void MiniMonitorView::resizeEvent(QResizeEvent* event) {
    GpuPreviewView::resizeEvent(event);
    setMask(QRegion(outline(rect()).toFillPolygon().toPolygon()));
}

void MiniMonitorView::paintEvent(QPaintEvent* event) {
    GpuPreviewView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor red = themeColor(ThemeColor::red);
    red.setAlphaF(0.6f);
    p.setPen(QPen(red, 1.5));
    p.setBrush(Qt::NoBrush);
    // The inset is half the 1.5 pen width, so the whole stroke falls inside the widget instead of
    // being cut at its edge.
    p.drawPath(outline(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75)));
}

}  // namespace qm
