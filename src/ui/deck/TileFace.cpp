/*
 * Paints a deck tile: card, icon and label, laid out by the tile's shape and style. paintEvent
 * draws from small geometry and colour helpers, while labelLayout keeps the fitted font and label
 * size between paints. pictureRect depends on the label's height, and the label is then placed
 * under the picture, so both must use the same spacing.
 */
#include "ui/deck/TileFace.h"

#include <QPainter>

#include "ui/deck/TileCard.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/TileAccent.h"

namespace qm {

namespace {

constexpr int kLargeTitle = 26;
constexpr qreal kSmallestTextScale = 0.7;

// The font shrunk step by step, to 70 % at most, until the text fits `lines` lines of `width`.
QFont fittedFont(QFont font, const QString& text, int width, int lines) {
    // Sizes are in pixels. A font set in points reports -1 here, and the loop then leaves it as it
    // is.
    const int full = font.pixelSize();
    // The lower limit is cut to a whole number: 13 pixels give 9.1, so sizes 13 down to 9 are
    // tried.
    for (int size = full; size >= int(full * kSmallestTextScale); --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        // The height of 10000 is only room to wrap in, so the result is the height the text really
        // takes at this width.
        const int needed =
            metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height();
        if ((lines == 1 ? metrics.horizontalAdvance(text) <= width
                        : needed <= metrics.lineSpacing() * lines))
            return font;
    }
    // Nothing fitted, so the smallest size tried is kept; paintEvent elides a strip's label that
    // is still too wide.
    return font;
}

}  // namespace

TileFace::TileFace(TileLook look, Style style, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)), style_(style) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString::fromStdString(look_.title));
}

void TileFace::setLook(const TileLook& look) {
    // Equal looks cost no repaint, which matters when looks are renewed often.
    if (look == look_) return;
    look_ = look;
    setAccessibleName(QString::fromStdString(look_.title));
    update();
}

int TileFace::inset() const {
    switch (style_.shape) {
        case TileShape::single:
            return 3;
        case TileShape::strip:
            return 6;
        default:
            return 8;
    }
}

int TileFace::cornerRadius() const { return style_.shape == TileShape::single ? 8 : 10; }

// A single-cell tile shows its icon alone, whatever hideLabel says.
bool TileFace::showsLabel() const { return !style_.hideLabel && style_.shape != TileShape::single; }

int TileFace::iconSize() const {
    if (style_.shape == TileShape::strip) return style_.compact ? 13 : 15;
    // Compact is tested before large, so a compact large tile gets a 13-pixel icon and not 26.
    // labelFont ranks them the same way.
    if (style_.shape == TileShape::single || style_.compact) return 13;
    if (style_.shape == TileShape::large) return kLargeTitle;
    return 17;
}

QFont TileFace::labelFont() const {
    if (style_.compact) return systemFont(10, QFont::DemiBold);
    if (style_.shape == TileShape::large) return systemFont(15, QFont::DemiBold);
    return systemFont(13, QFont::Medium);
}

QColor TileFace::fillColor() const {
    QColor color = tileAccent(look_.color);
    // Being on outranks a custom colour; a tile with neither gets a dark neutral fill and ignores
    // its accent.
    if (look_.on) {
        color.setAlphaF(0.25f);
    } else if (style_.customColor) {
        color.setAlphaF(0.12f);
    } else {
        color = QColor(0, 0, 0);
        color.setAlphaF(0.18f);
    }
    return color;
}

QColor TileFace::borderColor() const {
    QColor color = tileAccent(look_.color);
    if (look_.on) return color;
    if (style_.customColor) {
        color.setAlphaF(0.5f);
        return color;
    }
    return QColor(255, 255, 255, 20);
}

qreal TileFace::borderWidth() const { return look_.on ? 2 : 1; }

// Fitting the text is the costly part of a paint, so it is done once per size and title.
const TileFace::LabelLayout& TileFace::labelLayout() const {
    const QString text = QString::fromStdString(look_.title);
    // The cached layout holds for one size and title. A change of style_ isn't noticed here and
    // would have to reset label_.
    if (label_ && label_->size == size() && label_->text == text) return *label_;
    const QRect inner = rect().adjusted(inset(), inset(), -inset(), -inset());
    LabelLayout layout{size(), text, labelFont(), {}};
    if (style_.shape == TileShape::strip) {
        // The label starts after the icon and a gap of 6: 21 pixels in for a normal strip, 19 for
        // a compact one.
        const int left = iconSize() + 6;
        layout.rect = QRect(inner.left() + left, inner.top(), std::max(0, inner.width() - left),
                            inner.height());
        layout.font = fittedFont(labelFont(), text, layout.rect.width(), 1);
    } else {
        layout.font = fittedFont(labelFont(), text, inner.width(), 2);
        const QFontMetrics metrics(layout.font);
        // Capped at two lines, even if the smallest font still wraps to more.
        const int height =
            std::min(metrics.boundingRect(QRect(0, 0, inner.width(), 10000), Qt::TextWordWrap, text)
                         .height(),
                     metrics.lineSpacing() * 2);
        // At least one line high, so an empty title keeps its place. The top of 0 is provisional:
        // paintEvent moves the rectangle under the picture.
        layout.rect =
            QRect(inner.left(), 0, inner.width(), std::max(height, metrics.lineSpacing()));
    }
    label_ = layout;
    return *label_;
}

QRect TileFace::labelRect() const { return showsLabel() ? labelLayout().rect : QRect(); }

QRect TileFace::pictureRect() const {
    const QRect inner = rect().adjusted(inset(), inset(), -inset(), -inset());
    const int icon = iconSize();
    if (style_.shape == TileShape::strip) {
        // With a label the icon sits at the left edge; without one it is centred across the strip.
        const int width = showsLabel() ? icon : inner.width();
        const int left = showsLabel() ? inner.left() : inner.left() + (width - icon) / 2;
        return QRect(left, inner.top() + (inner.height() - icon) / 2, icon, icon);
    }
    const int spacing = (style_.shape == TileShape::single || style_.compact) ? 2 : 6;
    const int label = showsLabel() ? labelRect().height() + spacing : 0;
    // A reserved picture gets all the space above the label instead of an icon-sized square.
    if (style_.reservesPicture) return inner.adjusted(0, 0, 0, -label);
    // Icon, gap and label are centred as one block. In a tile 100 high with inset 8, a 17-pixel
    // icon and a 16-pixel label with gap 6 leave 84 - 17 - 22 = 45, so the icon starts at 8 + 22 =
    // 30.
    const int top = inner.top() + (inner.height() - icon - label) / 2;
    return QRect(inner.left() + (inner.width() - icon) / 2, top, icon, icon);
}

void TileFace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawTileCard(p, rect(), {fillColor(), borderColor(), borderWidth(), qreal(cornerRadius())},
                 devicePixelRatioF());

    const QColor iconColor =
        look_.on ? tileAccent(look_.color) : foregroundColor(Foreground::secondary);
    const QRect picture = pictureRect();
    // A reserved picture area is left with only the card showing; no icon is drawn in it.
    if (!style_.reservesPicture) {
        const int icon = iconSize();
        p.drawPixmap(picture.topLeft(),
                     symbolPixmap(look_.symbol, icon, iconColor, devicePixelRatioF()));
    }
    if (!showsLabel()) return;
    const QString text = QString::fromStdString(look_.title);
    // A tile whose look says its target doesn't exist has a fainter title.
    p.setPen(look_.exists ? foregroundColor(Foreground::primary)
                          : foregroundColor(Foreground::tertiary));
    if (style_.shape == TileShape::strip) {
        const QRect area = labelRect();
        const QFont& font = labelLayout().font;
        p.setFont(font);
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
        return;
    }
    const QRect inner = rect().adjusted(inset(), inset(), -inset(), -inset());
    QRect area = labelRect();
    const int spacing = (style_.shape == TileShape::single || style_.compact) ? 2 : 6;
    // QRect's bottom() is the last row inside, hence the + 1. An icon from 30 to 46 with gap 6
    // puts the label at 53.
    const int top = picture.bottom() + 1 + spacing;
    // In a tile too short for both, the label is held inside the inset and may overlap the picture
    // instead of running off the bottom.
    area.moveTop(std::min(top, inner.bottom() - area.height() + 1));
    p.setFont(labelLayout().font);
    p.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

}  // namespace qm
