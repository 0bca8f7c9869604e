/*
 * Draws the ink and the on-air zoom outline from the presenter engine's state and turns input into
 * changes of that state. Mouse and pen events both end in press, drag, release and hover, which
 * ask the engine for its mode on each call and so choose between ink, spotlight, pan and punch-in.
 * The engine is held weakly and locked for each call: once it is gone, painting leaves the view
 * transparent and strokes, pans and zooms are dropped. Positions leave the view as fractions of
 * its size, so they hold at other sizes.
 */
#include "ui/panels/OverlayContentView.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "base/HostClock.h"
#include "control/presenter/InkDrawing.h"
#include "control/presenter/InkStore.h"
#include "control/presenter/PresenterEngine.h"
#include "ui/kit/TextStyles.h"

namespace qm {
namespace {

const QColor kAccent = QColor::fromRgbF(0.18f, 0.82f, 0.75f);

// The view's extent for the normalising formulas: a side of 1 or less counts as 1.
double side(double length) { return length > 1 ? length : 1; }

// Draws the on-air outline of `region` (view coordinates) with its factor label.
void drawZoomOutline(QPainter& p, QSizeF size, QRectF region, const QString& label,
                     bool interactive) {
    // With the odd-even rule the region becomes a hole in the outer rectangle, so only the
    // surroundings are dimmed and the part on air keeps its brightness.
    if (interactive) {
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(QRectF(QPointF(0, 0), size));
        outside.addRect(region);
        p.fillPath(outside, QColor::fromRgbF(0, 0, 0, 0.25f));
    }
    QColor outline = kAccent;
    outline.setAlphaF(interactive ? 1.0f : 0.85f);
    p.setPen(QPen(outline, interactive ? 3.0 : 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(region, 6, 6);

    const QFont font = systemFont(12, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(label), h = metrics.height();
    // The capsule is the text box plus 7 on the left and right and 3 above and below; the text is
    // drawn at those same insets, so the two must change together.
    const QRectF capsule(region.left() + 8, region.top() + 8, w + 14, h + 6);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(capsule.left() + 7, capsule.top() + 3, w, h), Qt::AlignLeft | Qt::AlignTop,
               label);
}

}  // namespace

OverlayContentView::OverlayContentView(const HostClock& clock, QWidget* parent)
    : QWidget(parent), clock_(clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
}

Point OverlayContentView::normalised(QPointF point, QSizeF size) {
    // In a view 200 wide, x = 50 gives 0.25 and x = 250 is held at 1. Going through side() keeps a
    // view without width or height from dividing by zero.
    return {std::clamp(point.x() / side(size.width()), 0.0, 1.0),
            std::clamp(point.y() / side(size.height()), 0.0, 1.0)};
}

QString OverlayContentView::zoomLabel(double factor) {
    return QString::asprintf("%.1f", factor) + QStringLiteral("× on air");
}

void OverlayContentView::setInteractive(bool interactive) {
    interactive_ = interactive;
    // Without tracking, Qt delivers mouse moves only while a button is held, and hover would not
    // be reached.
    setMouseTracking(interactive);
    if (interactive)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
    update();
}

void OverlayContentView::drawOverlay(QPainter& p, QSizeF size) const {
    const auto engine = engine_.lock();
    if (!engine) return;
    const double W = size.width(), H = size.height();
    // Ink goes first so that the zoom outline lies on top of it. The save and restore around it
    // keep the ink's painter settings from reaching the outline.
    if (const auto& store = engine->inkStore(); store && store->hasInk()) {
        p.save();
        prepareInkPainter(p);
        drawInkLayer(*store, p, W, H, clock_.now());
        p.restore();
    }
    const auto zoom = engine->zoomRect();
    if (!zoom) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF region(zoom->minX() * W, zoom->minY() * H, zoom->width() * W, zoom->height() * H);
    // The factor is the inverse of the region's width: a region 0.5 wide reads 2.0×. The floor of
    // 0.001 keeps a region of no width from dividing by zero.
    drawZoomOutline(p, size, region, zoomLabel(1 / std::max(zoom->width(), 0.001)), interactive_);
    p.restore();
}

void OverlayContentView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source mode replaces the old pixels, alpha included; blending a transparent colour over them
    // would change nothing. The normal mode must be back before anything is drawn.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawOverlay(p, size());
}

InkPoint OverlayContentView::inkPoint(QPointF at, double pressure) const {
    const Point n = normalised(at, size());
    return {n.x, n.y, pressure, clock_.now()};
}

void OverlayContentView::startStroke(PresenterEngine& engine, InkStroke::Tool tool,
                                     const InkPoint& point) {
    const auto& store = engine.inkStore();
    if (!store) return;
    InkStroke stroke;
    // Tool, colour and width are taken from the engine once, as the stroke begins, and the
    // stroke's creation time equals the time of its first point.
    stroke.tool = tool;
    stroke.color = engine.inkColor();
    stroke.baseWidth = engine.inkWidth(tool);
    stroke.points = {point};
    stroke.createdAt = point.t;
    store->beginStroke(std::move(stroke));
}

void OverlayContentView::press(QPointF at, double pressure) {
    const auto engine = engine_.lock();
    if (!engine) return;
    const auto mode = engine->mode();
    // An ink tool starts its stroke at once. The other modes only note where the hand went down,
    // because a click and a drag can't be told apart yet.
    if (const auto tool = PresenterEngine::toolOf(mode)) {
        startStroke(*engine, *tool, inkPoint(at, pressure));
        return;
    }
    dragOrigin_ = at;
    dragged_ = false;
    lastDragAt_ = at;
}

void OverlayContentView::drag(QPointF at, double pressure) {
    const auto engine = engine_.lock();
    if (!engine) return;
    using Mode = PresenterEngine::Mode;
    const auto mode = engine->mode();
    const auto& store = engine->inkStore();
    if (const auto tool = PresenterEngine::toolOf(mode)) {
        if (!store) return;
        // Arrow and box are given by two points, so a move shifts the end point; the other tools
        // gather a new point with each move.
        const bool twoPoint = *tool == InkStroke::Tool::arrow || *tool == InkStroke::Tool::rect;
        if (twoPoint)
            store->moveEndPoint(inkPoint(at, pressure));
        else
            store->addPoint(inkPoint(at, pressure));
        return;
    }
    if (mode == Mode::spotlight) {
        moveSpotlight(at);
        return;
    }
    // zoomInteract and idle: the content follows the hand.
    dragged_ = true;
    // The step is measured from the previous event, not from the press, so successive pans add up
    // to the full movement. Moving 20 pixels in a view 400 wide pans by 0.05.
    const QPointF delta = at - lastDragAt_;
    lastDragAt_ = at;
    engine->pan(delta.x() / side(width()), delta.y() / side(height()));
}

void OverlayContentView::release(QPointF at) {
    const auto engine = engine_.lock();
    if (!engine) return;
    using Mode = PresenterEngine::Mode;
    const auto mode = engine->mode();
    if (PresenterEngine::toolOf(mode)) {
        if (const auto& store = engine->inkStore()) store->commitDraft(clock_.now());
        return;
    }
    // One drag event in this mode is enough to make the gesture a pan, so only a press released
    // without movement punches in. The recorded origin also shows that a press came first.
    if (mode == Mode::zoomInteract && dragOrigin_ && !dragged_)
        engine->punchIn(normalised(at, size()));
    dragOrigin_.reset();
}

void OverlayContentView::hover(QPointF at) {
    const auto engine = engine_.lock();
    if (engine && engine->mode() == PresenterEngine::Mode::spotlight) moveSpotlight(at);
}

void OverlayContentView::moveSpotlight(QPointF at) {
    const auto engine = engine_.lock();
    if (!engine || !engine->inkStore()) return;
    const Point n = normalised(at, size());
    engine->inkStore()->setSpotlight(InkSpotlight{n.x, n.y, spotlightRadius_});
}

void OverlayContentView::resizeSpotlight(double scroll) {
    // Scaling by an exponential makes equal scrolls up and down cancel out, as long as neither
    // limit is hit. A scroll of 10 multiplies the radius by about 1.105, from 0.14 to roughly
    // 0.155.
    spotlightRadius_ = std::clamp(spotlightRadius_ * std::exp(scroll * kScrollRadiusFactor),
                                  kMinSpotlightRadius, kMaxSpotlightRadius);
    const auto engine = engine_.lock();
    if (!engine || !engine->inkStore()) return;
    const auto& store = engine->inkStore();
    // With no spotlight showing, the new radius is still remembered, and moveSpotlight applies it
    // the next time.
    if (auto spot = store->spotlight()) {
        spot->radius = spotlightRadius_;
        store->setSpotlight(*spot);
    }
}

void OverlayContentView::handBack() {
    if (onExitInteractive) onExitInteractive();
}

void OverlayContentView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        handBack();
        return;
    }
    if (event->button() == Qt::LeftButton) press(event->position(), 1.0);
}

void OverlayContentView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        drag(event->position(), 1.0);
    else if (interactive_)
        hover(event->position());
}

void OverlayContentView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) release(event->position());
}

// A pen is handled here with its pressure; accepting it keeps Qt from sending mouse events too.
void OverlayContentView::tabletEvent(QTabletEvent* event) {
    const QPointF at = event->position();
    switch (event->type()) {
        case QEvent::TabletPress:
            tabletDown_ = true;
            press(at, event->pressure());
            break;
        case QEvent::TabletMove:
            // A pen also reports moves while it hovers above the surface, so the flag set on press
            // tells a drag from a hover.
            if (tabletDown_)
                drag(at, event->pressure());
            else if (interactive_)
                hover(at);
            break;
        case QEvent::TabletRelease:
            tabletDown_ = false;
            release(at);
            break;
        default:
            return;
    }
    event->accept();
}

void OverlayContentView::wheelEvent(QWheelEvent* event) {
    // Accepted before the mode is looked at, so the wheel doesn't pass to a parent widget even
    // when an ink tool leaves it without effect.
    event->accept();
    const auto engine = engine_.lock();
    if (!engine) return;
    // Pixel deltas are used as they are; otherwise 120 angle units, one notch, count as 10 points.
    // One notch then sends 0.04 to the engine's zoom.
    const double scroll = event->pixelDelta().y() != 0
                              ? double(event->pixelDelta().y())
                              : event->angleDelta().y() / 120.0 * kPointsPerNotch;
    using Mode = PresenterEngine::Mode;
    const auto mode = engine->mode();
    if (mode == Mode::spotlight)
        resizeSpotlight(scroll);
    else if (mode == Mode::zoomInteract || mode == Mode::idle)
        engine->zoom(normalised(event->position(), size()), scroll * kScrollZoomFactor);
}

void OverlayContentView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        handBack();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
        // The key is accepted even when there is no engine or store to undo in, so it doesn't
        // travel further.
        if (const auto engine = engine_.lock(); engine && engine->inkStore())
            engine->inkStore()->undo();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qm
