/*
 * Paints a meter by copying parts of cached pictures. paint() first has use() find or make the
 * pictures that fit the widget, then joins the bare track, the full fill and one rounded end at
 * the fill's edge, with piece() drawing a fill picture when it is first asked for. Pictures are
 * held by shared pointers in the meters and by weak ones in a common map, so they last as long as
 * some meter uses them. The map has no lock.
 */
#include "ui/mixer/MeterFill.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "ui/mixer/MeterPainting.h"

namespace qm {

// The cap must hold the rounded end, its shift of up to three quarter points and the soft edge: a
// radius of 3 gives 5 pixels.
MeterFill::MeterFill(const char* kind, Qt::Orientation growth, double radius)
    : kind_(kind), growth_(growth), radius_(radius), capPixels_(int(std::ceil(radius)) + 2) {}

// Takes a size in widget units and allocates device pixels: at ratio 2, 100 × 8 becomes 200 × 16.
// It reads the ratio from pictures_, which must be set first.
QPixmap MeterFill::blank(QSize size) const {
    QPixmap pixmap(size * pictures_->ratio);
    pixmap.setDevicePixelRatio(pictures_->ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void MeterFill::use(const QWidget& widget, int variant, const DrawTrack& track,
                    const QRectF& area) {
    const qreal ratio = widget.devicePixelRatioF();
    // The usual case on a tick: nothing that shapes the pictures has changed, so the map is not
    // searched.
    if (pictures_ && pictures_->size == widget.size() && pictures_->ratio == ratio &&
        variant_ == variant && pictures_->area == area)
        return;
    using Key = std::tuple<std::string, int, int, int, qreal, double, double, double, double>;
    // Radius and growth are not in the key, so meters of one kind must agree on them. The kind
    // goes in as a string, so equal names match even at different addresses.
    static std::map<Key, std::weak_ptr<Pictures>> shared;
    const Key key{kind_,    variant,  widget.width(), widget.height(), ratio,
                  area.x(), area.y(), area.width(),   area.height()};
    variant_ = variant;
    if (auto found = shared[key].lock()) {
        pictures_ = std::move(found);
        return;
    }
    // The failed lookup above has left an empty entry under this key; it counts as expired and
    // goes too, along with the pictures whose last meter is gone. The finished picture is entered
    // again below.
    std::erase_if(shared, [](const auto& entry) { return entry.second.expired(); });
    pictures_ = std::make_shared<Pictures>();
    pictures_->size = widget.size();
    pictures_->ratio = ratio;
    pictures_->area = area;
    pictures_->track = blank(pictures_->size);
    QPainter painter(&pictures_->track);
    painter.setRenderHint(QPainter::Antialiasing);
    track(painter, double(widget.width()), double(widget.height()));
    shared[key] = pictures_;
}

// The reference points into the vector and may dangle after the next call that adds a piece, so
// use it at once. Offsets run from -1 to 3, which gives at most five pieces per colour.
const QPixmap& MeterFill::piece(QRgb color, int offset) {
    auto& pieces = pictures_->pieces;
    for (const auto& each : pieces)
        if (each.color == color && each.offset == offset) return each.pixmap;
    const QRectF& area = pictures_->area;
    const QSize size = pictures_->size;
    const double r = std::min({radius_, area.width() / 2, area.height() / 2});
    // Long enough that the fill's other rounded end falls outside the piece: with 5 cap pixels the
    // shape is 20 long.
    const double far = 4.0 * capPixels_;
    const bool vertical = growth_ == Qt::Vertical;
    QPixmap pixmap;
    QRectF rect;
    if (offset < 0) {
        // The copy shares its data only until the painter below opens on it, so the bare track
        // stays as it was.
        pixmap = pictures_->track;
        rect = area;
    } else if (vertical) {
        // The top end lies `offset` quarters below the piece's first row.
        pixmap = blank({size.width(), capPixels_});
        rect = QRectF(area.x(), offset / 4.0, area.width(), far);
    } else {
        // The right end lies `offset` quarters into the piece's last column.
        pixmap = blank({capPixels_, size.height()});
        const double end = capPixels_ - 1 + offset / 4.0;
        rect = QRectF(end - far, area.y(), far, area.height());
    }
    {
        // The inner block ends this painter before the pixmap is moved into the list.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        fillRounded(painter, rect, r, QColor::fromRgba(color));
    }
    pieces.push_back({color, offset, std::move(pixmap)});
    return pieces.back().pixmap;
}

QRect MeterFill::band(const QWidget& widget, double from, double to) const {
    // With 5 cap pixels, a move from 80 to 90 gives the band from 75 to 95. It may reach past the
    // widget's edge.
    const int low = int(std::floor(std::min(from, to))) - capPixels_;
    const int high = int(std::ceil(std::max(from, to))) + capPixels_;
    if (growth_ == Qt::Vertical) return QRect(0, low, widget.width(), high - low);
    return QRect(low, 0, high - low, widget.height());
}

void MeterFill::paint(QPainter& painter, const QWidget& widget, int variant, const DrawTrack& track,
                      const QRectF& area, int lengthQuarters, const QColor& color) {
    use(widget, variant, track, area);
    const QPixmap& trackPicture = pictures_->track;
    const qreal ratio = pictures_->ratio;
    const double length = lengthQuarters / 4.0;
    const bool vertical = growth_ == Qt::Vertical;
    const double along = vertical ? area.height() : area.width();
    const auto blit = [&](const QPixmap& pixmap, const QRect& target, QPoint from) {
        if (target.isEmpty()) return;
        // The target is in widget units, but drawPixmap takes the source rectangle in the pixmap's
        // device pixels.
        const QRectF source(QPointF(from) * ratio, QSizeF(target.size()) * ratio);
        painter.drawPixmap(QRectF(target), pixmap, source);
    };
    const int w = pictures_->size.width(), h = pictures_->size.height();

    // Short fills have both rounded ends within one piece: drawn as a path.
    if (lengthQuarters <= 0 || length < 2.0 * capPixels_ + 2 || length > along) {
        // With 5 cap pixels, fills shorter than 12 points come this way, as do those longer than
        // the area; an empty one stops after the track.
        painter.drawPixmap(0, 0, trackPicture);
        if (lengthQuarters <= 0) return;
        const QRectF fill = vertical
                                ? QRectF(area.x(), area.bottom() - length, area.width(), length)
                                : QRectF(area.x(), area.y(), length, area.height());
        fillRounded(painter, fill, radius_, color);
        return;
    }
    const QRgb rgba = color.rgba();
    if (vertical) {
        const double top = area.bottom() - length;
        const int row = int(std::floor(top));
        // With the area's bottom at 100 and a length of 30.25, the top is 69.75: row 69, offset 3.
        const int offset = int(std::lround((top - row) * 4)) % 4;
        // The track reaches under the cap rows, since the end piece is transparent around its
        // curve and blends over it. Below the cap, the full-fill picture already contains the
        // track.
        blit(trackPicture, QRect(0, 0, w, row + capPixels_), {0, 0});
        blit(piece(rgba, offset), QRect(0, row, w, capPixels_), {0, 0});
        const int below = row + capPixels_;
        blit(piece(rgba, -1), QRect(0, below, w, h - below), {0, below});
    } else {
        const double end = area.x() + length;
        const int column = int(std::floor(end));
        const int offset = int(std::lround((end - column) * 4)) % 4;
        // The end lies in the cap's last column: an end at 89.5 gives column 89, offset 2 and,
        // with 5 cap pixels, a first column of 85.
        const int first = column + 1 - capPixels_;
        blit(piece(rgba, -1), QRect(0, 0, first, h), {0, 0});
        // Must come before the end piece, which is blended over it.
        blit(trackPicture, QRect(first, 0, w - first, h), {first, 0});
        blit(piece(rgba, offset), QRect(first, 0, capPixels_, h), {0, 0});
    }
}

}  // namespace qm
