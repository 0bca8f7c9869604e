/*
 * Sizes and paints a flat, rounded button from its `Face`. `sizeHint` and `paintEvent` add up the
 * same title width, symbol sizes and gaps, so a change to one must be made in the other or the
 * content no longer fits its padding. `setFace` and `setSelected` only store the new state and ask
 * Qt for a later layout or repaint; the drawing itself happens in `paintEvent`.
 */
#include "ui/builder/BuilderChip.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

constexpr int kRadius = 6;
constexpr int kLeadingSymbolSize = 10;
constexpr int kTrailingSymbolSize = 8;
constexpr int kStageWidth = 44;
constexpr int kStageHeight = 34;
constexpr int kPadX = 7;
constexpr int kPadY = 4;

}  // namespace

BuilderChip::BuilderChip(Face face, bool ringed, QWidget* parent)
    : QAbstractButton(parent), face_(std::move(face)), ringed_(ringed) {
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BuilderChip::setFace(Face face) {
    face_ = std::move(face);
    // The new text or symbols may change `sizeHint`, and under the fixed size policy the layout
    // has to ask for it again.
    updateGeometry();
    update();
}

void BuilderChip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QFont BuilderChip::titleFont() const {
    QFont font = Font::bodyText();
    font.setBold(face_.boldTitle);
    return font;
}

QSize BuilderChip::sizeHint() const {
    // A chip with a second line is a stage chip, of fixed size.
    if (!face_.subtitle.isEmpty()) return {kStageWidth, kStageHeight};
    // A title 30 px wide with both symbols gives 30 + 13 + 10 = 53, plus 7 on each side: 67 px.
    const QFontMetrics metrics(titleFont());
    int width = metrics.horizontalAdvance(face_.title);
    if (face_.leadingSymbol) width += kLeadingSymbolSize + 3;
    if (face_.trailingSymbol) width += kTrailingSymbolSize + 2;
    return {width + 2 * kPadX, metrics.height() + 2 * kPadY};
}

void BuilderChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring's 1.5 px pen is centred on the path, so an inset of half that keeps the whole
    // stroke inside the widget.
    const QRectF face = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath path;
    path.addRoundedRect(face, kRadius, kRadius);
    QColor fill = selected_ ? themeColor(ThemeColor::accent) : QColor(0, 0, 0);
    fill.setAlphaF(selected_ ? 0.4 : 0.2);
    painter.fillPath(path, fill);
    if (ringed_ && selected_) painter.strokePath(path, QPen(themeColor(ThemeColor::accent), 1.5));

    const QColor text = foregroundColor(Foreground::primary);
    const qreal dpr = devicePixelRatioF();
    const QFont title = titleFont();
    const QFontMetrics metrics(title);
    int lineWidth = metrics.horizontalAdvance(face_.title);
    if (face_.leadingSymbol) lineWidth += kLeadingSymbolSize + 3;
    if (face_.trailingSymbol) lineWidth += kTrailingSymbolSize + 2;
    const bool twoLines = !face_.subtitle.isEmpty();
    const QFont small = systemFont(10);
    const int lineHeight = metrics.height();
    const int subtitleHeight = twoLines ? QFontMetrics(small).height() : 0;
    // Centres the lines as one block: in a height of 34, lines of 16 and 12 start at y = 3.
    int y = (height() - lineHeight - subtitleHeight) / 2;
    int x = (width() - lineWidth) / 2;
    if (face_.leadingSymbol) {
        painter.drawPixmap(x, y + (lineHeight - kLeadingSymbolSize) / 2,
                           symbolPixmap(*face_.leadingSymbol, kLeadingSymbolSize, text, dpr));
        x += kLeadingSymbolSize + 3;
    }
    painter.setFont(title);
    painter.setPen(text);
    painter.drawText(QRect(x, y, metrics.horizontalAdvance(face_.title), lineHeight),
                     Qt::AlignCenter | Qt::TextSingleLine, face_.title);
    // Steps past the title, as the trailing symbol sits 2 px after it.
    x += metrics.horizontalAdvance(face_.title);
    if (face_.trailingSymbol) {
        painter.drawPixmap(x + 2, y + (lineHeight - kTrailingSymbolSize) / 2,
                           symbolPixmap(*face_.trailingSymbol, kTrailingSymbolSize, text, dpr));
    }
    // The subtitle is centred on the full width, apart from the title and its symbols.
    if (twoLines) {
        painter.setFont(small);
        painter.drawText(QRect(0, y + lineHeight, width(), subtitleHeight),
                         Qt::AlignCenter | Qt::TextSingleLine, face_.subtitle);
    }
}

}  // namespace qm
