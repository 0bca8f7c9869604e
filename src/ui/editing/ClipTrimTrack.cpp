/*
 * Draws the trim track and turns left-button drags into callbacks, without changing any position
 * itself. The owner supplies times through setPositions(), and geometryFor() scales them to pixels
 * for painting, handle hit areas and the owner's own arithmetic. A press, its moves and its
 * release each report the current x along with the x where the press began, and the release then
 * reports the end of the drag.
 */
#include "ui/editing/ClipTrimTrack.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

#include "ui/kit/Theme.h"

namespace qm {

namespace {

constexpr qreal kTrackRadius = 5;
constexpr qreal kHandleRadius = 4;
constexpr qreal kPlayheadWidth = 2;

// A rectangle with only its left (or right) corners rounded.
QPainterPath handlePath(const QRectF& rect, bool roundLeft) {
    // A plain rectangle covering all but the outer 4 pixels squares off the inner corners when
    // united with the rounded one.
    const QRectF square =
        roundLeft ? rect.adjusted(kHandleRadius, 0, 0, 0) : rect.adjusted(0, 0, -kHandleRadius, 0);
    QPainterPath rounded;
    rounded.addRoundedRect(rect, kHandleRadius, kHandleRadius);
    QPainterPath flat;
    flat.addRect(square);
    return rounded.united(flat);
}

}  // namespace

// With width 200, duration 10, in 2, out 8 and now 5, the result is inX 40, outX 160 and headX
// 100.
ClipTrimTrack::Geometry ClipTrimTrack::geometryFor(const Positions& p, double width) {
    Geometry g;
    g.width = width;
    // An unknown duration of zero would make the divisions below fail, so the length has a tiny
    // floor.
    g.length = std::max(p.duration, 0.001);
    g.inX = width * p.inPoint / g.length;
    // Times past the end are held at the right edge.
    g.outX = width * std::min(p.outPoint, g.length) / g.length;
    g.headX = width * std::min(p.now, g.length) / g.length;
    return g;
}

ClipTrimTrack::ClipTrimTrack(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(false);
}

void ClipTrimTrack::setPositions(const Positions& positions) {
    positions_ = positions;
    update();
}

// The in handle extends right from its point and the out handle left from its own, so both lie on
// the range's inner side. These rectangles serve painting and tooltips; ClipTrimBar picks its drag
// target by distance from inX and outX.
QRectF ClipTrimTrack::inHandle() const {
    return {geometry().inX, 0, double(kHandleWidth), double(kHeight)};
}

QRectF ClipTrimTrack::outHandle() const {
    return {geometry().outX - kHandleWidth, 0, double(kHandleWidth), double(kHeight)};
}

void ClipTrimTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const Geometry g = geometry();
    const QColor green = themeColor(ThemeColor::green);

    painter.setBrush(withAlpha(Qt::white, 0.10));
    painter.drawRoundedRect(QRectF(0, 0, g.width, kHeight), kTrackRadius, kTrackRadius);
    painter.setBrush(withAlpha(green, 0.25));
    painter.drawRoundedRect(QRectF(g.inX, 0, std::max(g.outX - g.inX, 0.0), kHeight), kTrackRadius,
                            kTrackRadius);
    painter.setBrush(green);
    painter.drawPath(handlePath(inHandle(), true));
    painter.drawPath(handlePath(outHandle(), false));
    painter.setBrush(Qt::white);
    // Keeps the whole 2 pixel playhead visible: on a 200 pixel track it starts at 198 at most.
    const double head = std::max(0.0, std::min(g.width - kPlayheadWidth, g.headX));
    painter.drawRect(QRectF(head, 0, kPlayheadWidth, kHeight));
}

void ClipTrimTrack::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    dragStartX_ = event->position().x();
    // The press counts as the first drag step, so a plain click already moves the playhead.
    if (onDragChanged) onDragChanged(dragStartX_, dragStartX_);
}

void ClipTrimTrack::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    if (onDragChanged) onDragChanged(event->position().x(), dragStartX_);
}

void ClipTrimTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    // The release point is reported before the end, so the owner commits the final position.
    if (onDragChanged) onDragChanged(event->position().x(), dragStartX_);
    if (onDragEnded) onDragEnded();
}

QString ClipTrimTrack::helpTextAt(QPointF point) const {
    if (inHandle().contains(point)) return tr("Loop start — drag");
    if (outHandle().contains(point)) return tr("Loop end — drag");
    return {};
}

bool ClipTrimTrack::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = helpTextAt(help->pos());
    // Away from the handles a tooltip left from one of them is hidden, and the event is ignored.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
}

}  // namespace qm
