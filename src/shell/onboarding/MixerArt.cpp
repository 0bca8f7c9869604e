/*
 * Paints a small fixed picture from constants and theme colours, with no state of its own. The two
 * monitors fill the top row, 88 + 6 + 62 = 156 wide, and the tiles sit below them, 52 + 6 + 20 =
 * 78 high, so the numbers in paintEvent() must change together with kSize. Each monitor is drawn
 * from back to front: well, contents, then the outline over both.
 */
#include "shell/onboarding/MixerArt.h"

#include <QPainter>
#include <QPainterPath>

#include "shell/onboarding/OnboardingPalette.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

void fillRounded(QPainter& painter, const QRectF& box, qreal radius, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, color);
}

void outlineRounded(QPainter& painter, const QRectF& box, qreal radius, const QColor& color,
                    qreal width) {
    QPainterPath path;
    // A stroke is centred on its path, so the box shrinks by half the line width. A width of 1.2
    // insets it by 0.6 and keeps the line inside the box.
    path.addRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);
    painter.strokePath(path, QPen(color, width));
}

void drawProgram(QPainter& painter, const QRectF& box) {
    fillRounded(painter, box, 4, obWell());
    const QColor figure = withAlpha(obMuted(), 0.8);
    const qreal centreX = box.center().x();
    // In the 88 by 52 monitor the shoulders span x 29 to 59 and y 36 to 50, leaving 2 below them.
    const QRectF shoulders(centreX - 15, box.bottom() - 2 - 14, 30, 14);
    QPainterPath body;
    body.moveTo(shoulders.bottomLeft());
    body.lineTo(shoulders.left(), shoulders.top() + 8);
    // A sweep of -90 runs clockwise, here from the left edge to the top. The two arcs round the
    // upper corners by 8 while the lower ones stay square.
    body.arcTo(QRectF(shoulders.left(), shoulders.top(), 16, 16), 180, -90);
    body.lineTo(shoulders.right() - 8, shoulders.top());
    body.arcTo(QRectF(shoulders.right() - 16, shoulders.top(), 16, 16), 90, -90);
    body.lineTo(shoulders.bottomRight());
    body.closeSubpath();
    painter.fillPath(body, figure);
    QPainterPath head;
    head.addEllipse(QRectF(centreX - 8, shoulders.top() - 16, 16, 16));
    painter.fillPath(head, figure);
    // The bar is centred at (30, 42) in that monitor. It comes after the figure so that it covers
    // the left shoulder.
    const QPointF barCentre = box.center() + QPointF(-14, 16);
    fillRounded(painter, QRectF(barCentre.x() - 13, barCentre.y() - 3, 26, 6), 2,
                withAlpha(obAccent(), 0.85));
    outlineRounded(painter, box, 4, withAlpha(themeColor(ThemeColor::red), 0.8), 1.2);
}

void drawPreview(QPainter& painter, const QRectF& box) {
    fillRounded(painter, box, 4, obWell());
    const QColor sketch = withAlpha(obMuted(), 0.35);
    const QRectF inner = box.adjusted(5, 5, -5, -5);
    // Two rows, 14 and 12 high, with a gap of 3 make 29. In a 62 by 52 box the inner area is 52 by
    // 42, so the block starts at y 11.5 and each lower half is 24.5 wide.
    const qreal blockHeight = 14 + 3 + 12;
    const qreal top = inner.top() + (inner.height() - blockHeight) / 2;
    fillRounded(painter, QRectF(inner.left(), top, inner.width(), 14), 2, sketch);
    const qreal half = (inner.width() - 3) / 2;
    fillRounded(painter, QRectF(inner.left(), top + 17, half, 12), 2, sketch);
    fillRounded(painter, QRectF(inner.left() + half + 3, top + 17, half, 12), 2, sketch);
    outlineRounded(painter, box, 4, withAlpha(themeColor(ThemeColor::green), 0.7), 1.2);
}

}  // namespace

MixerArt::MixerArt(QWidget* parent) : QWidget(parent) { setFixedSize(kSize); }

void MixerArt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawProgram(painter, QRectF(0, 0, 88, 52));
    drawPreview(painter, QRectF(94, 0, 62, 52));
    const QColor tiles[] = {obWell(), withAlpha(themeColor(ThemeColor::green), 0.3),
                            withAlpha(themeColor(ThemeColor::orange), 0.3),
                            withAlpha(themeColor(ThemeColor::red), 0.3)};
    // Four tiles and three gaps make 148, so the strip starts at x 4. The step of 38 is one tile
    // plus one gap.
    const qreal stripWidth = 4 * 34 + 3 * 4;
    qreal x = (kSize.width() - stripWidth) / 2;
    for (const QColor& tile : tiles) {
        fillRounded(painter, QRectF(x, 58, 34, 20), 3, tile);
        x += 38;
    }
}

}  // namespace qm
