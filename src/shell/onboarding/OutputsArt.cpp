/*
 * Paints a small diagram from top to bottom: the program picture, a chevron and a row of four
 * labelled chips. Everything is placed from the widget's centre line at fixed heights, so a change
 * of width moves the drawing sideways and alters only the gaps between chips.
 */
#include "shell/onboarding/OutputsArt.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "shell/onboarding/OnboardingPalette.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

namespace {

struct Chip {
    const char* symbol;
    const char* label;
};
// Drawn from left to right in this order. The row's arithmetic and minimumSizeHint() both assume
// four chips 38 wide, so adding one means changing those as well.
constexpr Chip kChips[] = {{"web.camera", "Calls"},
                           {"dot.radiowaves.left.and.right", "Stream"},
                           {"record.circle", "Record"},
                           {"antenna.radiowaves.left.and.right", "NDI"}};

}  // namespace

OutputsArt::OutputsArt(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kNaturalSize.height());
}

void OutputsArt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal dpr = devicePixelRatioF();
    const qreal centreX = width() / 2.0;

    const QRectF picture(centreX - 37, 0, 74, 42);
    QPainterPath pictureShape;
    pictureShape.addRoundedRect(picture, 4, 4);
    painter.fillPath(pictureShape, obWell());
    painter.drawPixmap(QRectF(centreX - 8, 13, 16, 16).toRect(),
                       symbolPixmap("play.rectangle.fill", 16, obAccent(), dpr));
    painter.drawPixmap(QRectF(centreX - 7, 48, 14, 12).toRect(),
                       symbolPixmap("chevron.compact.down", 14, obMuted(), dpr));

    // At the natural 176 wide, (176 - 152) / 3 gives the full 8; at 164 it gives 4. The clamp
    // holds it at 8 on wider cards and at 0 below 152, where chips would otherwise overlap.
    const qreal gap = std::clamp((width() - 4 * 38.0) / 3, 0.0, 8.0);
    qreal x = centreX - (4 * 38 + 3 * gap) / 2;
    const qreal top = 68;
    QFont label = obFont(8);
    painter.setFont(label);
    for (const Chip& chip : kChips) {
        const QRectF box(x, top, 38, 34);
        QPainterPath shape;
        shape.addRoundedRect(box, 5, 5);
        painter.fillPath(shape, obWell());
        painter.drawPixmap(QRectF(box.center().x() - 6, top + 6, 12, 12).toRect(),
                           symbolPixmap(chip.symbol, 12, obText(), dpr));
        painter.setPen(obMuted());
        painter.drawText(QRectF(box.left(), top + 20, 38, 11), Qt::AlignCenter,
                         QString::fromUtf8(chip.label));
        x += 38 + gap;
    }
}

}  // namespace qm
