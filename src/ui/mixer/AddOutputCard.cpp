/*
 * Paints a clickable card by hand: a faint rounded fill, a dashed outline, and a plus sign above
 * the button's text.
 */
#include "ui/mixer/AddOutputCard.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/MeterPainting.h"

namespace qm {

AddOutputCard::AddOutputCard(QWidget* parent) : QAbstractButton(parent) {
    setText(tr("Add output"));
    setFixedWidth(64);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
}

void AddOutputCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the 1 wide outline inside the card: at width 64 it runs
    // from 0.5 to 63.5 and covers 0 to 64.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(painter, box, 8, withOpacity(Qt::white, isDown() ? 0.08 : 0.03));
    QPen dashes(withOpacity(foregroundColor(Foreground::secondary), 0.4), 1);
    // Dash lengths are in pen widths, so here 4 drawn and 3 left out.
    dashes.setDashPattern({4, 3});
    dashes.setMiterLimit(10);
    painter.setPen(dashes);
    painter.drawRoundedRect(box, 8, 8);

    const QColor ink = foregroundColor(Foreground::secondary);
    const QFont& title = textFont(TextStyle::title3);
    const QFont& caption = textFont(TextStyle::caption2);
    const int symbol = QFontMetrics(title).height();
    const int captionHeight = QFontMetrics(caption).height();
    // Centres symbol, gap and caption as one block. With heights 20 and 12 in a 170 high card, the
    // block is 38 and starts at 66.
    const double top = (height() - (symbol + 6 + captionHeight)) / 2.0;
    painter.drawPixmap(QPointF((width() - symbol) / 2.0, top),
                       symbolPixmap("plus", symbol, ink, devicePixelRatioF()));
    painter.setPen(ink);
    painter.setFont(caption);
    painter.drawText(QRectF(0, top + symbol + 6, width(), captionHeight), Qt::AlignCenter, text());
}

}  // namespace qm
