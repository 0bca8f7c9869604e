/*
 * Paints a button by hand, with a platform's symbol and name stacked from the top of a rounded
 * tile. The size hint and the painting add up the same constants and font height, so the fixed
 * height fits what is drawn.
 */
#include "ui/panels/PlatformTile.h"

#include <QPainter>
#include <QPainterPath>

#include "outputs/StreamPlatformForm.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {
constexpr int kSymbolSize = 16;
constexpr int kNameSize = 9;
constexpr int kGap = 3;
constexpr int kPadding = 7;

QFont nameFont() { return systemFont(kNameSize); }
}  // namespace

PlatformTile::PlatformTile(StreamPlatform platform, QWidget* parent)
    : QAbstractButton(parent), platform_(platform) {
    setText(platformDisplayName(platform));
    // The full name stays readable here when the painted one is shortened.
    setToolTip(text());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PlatformTile::setSelected(bool selected) {
    selected_ = selected;
    update();
}

QSize PlatformTile::sizeHint() const {
    return {60, kPadding * 2 + kSymbolSize + kGap + QFontMetrics(nameFont()).height()};
}

// Layouts may squeeze the tile far below its preferred width, since the name is elided to fit, but
// never below the height of symbol and name.
QSize PlatformTile::minimumSizeHint() const { return {10, sizeHint().height()}; }

void PlatformTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QColor fill =
        selected_ ? themeColor(ThemeColor::accent) : foregroundColor(Foreground::secondary);
    // Selected tiles get a fixed alpha; the others scale the alpha the colour already has, so 0.5
    // would become 0.04.
    fill.setAlphaF(selected_ ? 0.25 : fill.alphaF() * 0.08);
    painter.setBrush(fill);
    painter.setPen(selected_ ? QPen(themeColor(ThemeColor::accent), 1.5) : Qt::NoPen);
    painter.drawRoundedRect(tile, 6, 6);

    const QColor ink = foregroundColor(Foreground::primary);
    const QPixmap symbol = symbolPixmap(platformSymbol(platform_).toStdString(), kSymbolSize, ink,
                                        devicePixelRatioF());
    // Centred across the width: a tile 60 wide puts the symbol at x = 22.
    painter.drawPixmap(QPointF((width() - kSymbolSize) / 2.0, kPadding), symbol);
    painter.setFont(nameFont());
    painter.setPen(ink);
    const QRectF nameRect(2, kPadding + kSymbolSize + kGap, width() - 4,
                          QFontMetrics(nameFont()).height());
    painter.drawText(
        nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
        QFontMetrics(nameFont()).elidedText(text(), Qt::ElideRight, int(nameRect.width())));
}

}  // namespace qm
