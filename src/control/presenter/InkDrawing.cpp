/*
 * Paints ink from coordinates stored as fractions of the area, so the same strokes fit any output
 * size. The layer function dims the area around the spotlight, then asks the store for its live
 * strokes and draws each over it with the alpha the store computes. The stroke function scales
 * points and line width to pixels and branches by tool. Time enters through `now`, which must be
 * on the same clock as the strokes' times.
 */
#include "control/presenter/InkDrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "control/presenter/InkStore.h"

namespace qm {

namespace {

// Seconds a laser point stays visible. InkStore.cpp has the same constant for dropping whole laser
// strokes; a shorter one there would cut trails off before they fade out.
constexpr double kLaserLife = 1.4;

QColor colorOf(const InkColor& c, double alpha) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(std::clamp(alpha, 0.0, 1.0)));
}

void strokeLine(QPainter& p, QPointF a, QPointF b, const QColor& color, double width) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(a, b);
}

void fillCircle(QPainter& p, QPointF centre, double radius, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, radius, radius);
}

}  // namespace

double inkArrowHeadLength(double length, double w) {
    // Four line widths but at least 14, and never more than half the arrow. With w = 3 and length
    // 100 the head is 14; with w = 10 and length 40 it is 20, not 40.
    return std::min(std::max(4 * w, 14.0), std::max(length, 1.0) / 2);
}

void prepareInkPainter(QPainter& painter) { painter.setRenderHint(QPainter::Antialiasing, true); }

void drawInkStroke(const InkStroke& stroke, QPainter& p, double W, double H, double now,
                   double alpha) {
    if (alpha <= 0 || stroke.points.empty()) return;
    // Width scales with the height alone, so a line is equally thick in both directions: 0.005 at
    // H = 1080 is 5.4 pixels.
    const double w = stroke.baseWidth * H;
    auto at = [&](const InkPoint& point) { return QPointF(point.x * W, point.y * H); };
    const auto& points = stroke.points;
    const QColor color = colorOf(stroke.color, alpha);
    switch (stroke.tool) {
        case InkStroke::Tool::pen:
            if (points.size() == 1) {
                // A tap has no segment to stroke, so it becomes a dot whose diameter is the line
                // width at that pressure, with a floor that keeps light taps visible.
                fillCircle(p, at(points[0]), w * std::max(points[0].pressure, 0.25) / 2, color);
                return;
            }
            // Segments are stroked one by one because a pen has one width and pressure changes
            // along the line; the round caps close the joints.
            for (std::size_t i = 1; i < points.size(); ++i) {
                const double pressure = (points[i - 1].pressure + points[i].pressure) / 2;
                strokeLine(p, at(points[i - 1]), at(points[i]), color,
                           w * std::max(pressure, 0.15));
            }
            return;
        case InkStroke::Tool::highlighter: {
            if (points.size() < 2) return;
            // One path for the whole stroke: separate translucent segments would show darker spots
            // where they overlap.
            QPainterPath path(at(points[0]));
            for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(at(points[i]));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(colorOf(stroke.color, alpha * 0.38), w, Qt::SolidLine, Qt::RoundCap,
                          Qt::RoundJoin));
            p.drawPath(path);
            return;
        }
        case InkStroke::Tool::laser: {
            if (points.size() < 2) return;
            for (std::size_t i = 1; i < points.size(); ++i) {
                // Each segment ages by its newer end, so the trail vanishes from the tail. At 0.7
                // s life is 0.5, giving alpha 0.45 and 0.8 of the width.
                const double life = 1 - (now - points[i].t) / kLaserLife;
                if (life <= 0) continue;
                strokeLine(p, at(points[i - 1]), at(points[i]), colorOf(stroke.color, 0.9 * life),
                           w * (0.6 + 0.4 * life));
            }
            if (now - points.back().t < kLaserLife) {
                fillCircle(p, at(points.back()), 0.9 * w, colorOf(stroke.color, 0.95));
            }
            return;
        }
        case InkStroke::Tool::arrow: {
            if (points.size() < 2) return;
            const QPointF tail = at(points.front()), tip = at(points.back());
            const double length = std::hypot(tip.x() - tail.x(), tip.y() - tail.y());
            const double head = inkArrowHeadLength(length, w);
            const double a = std::atan2(tip.y() - tail.y(), tip.x() - tail.x());
            auto back = [&](double distance, double angle) {
                return tip - QPointF(distance * std::cos(angle), distance * std::sin(angle));
            };
            // The shaft stops inside the head, whose rear edge lies about 0.91 of `head` behind
            // the tip, so the round cap neither pokes past the tip nor leaves a gap.
            strokeLine(p, tail, back(0.8 * head, a), color, w);
            QPainterPath triangle(tip);
            triangle.lineTo(back(head, a - 0.42));
            triangle.lineTo(back(head, a + 0.42));
            triangle.closeSubpath();
            triangle.setFillRule(Qt::WindingFill);
            p.fillPath(triangle, color);
            return;
        }
        case InkStroke::Tool::rect: {
            if (points.size() < 2) return;
            const QPointF a = at(points.front()), b = at(points.back());
            // Inset by half the line so its outer edge meets the dragged corners: for a drag 100
            // wide and w = 6, the box starts 3 in and is 94 wide.
            const QRectF box(std::min(a.x(), b.x()) + w / 2, std::min(a.y(), b.y()) + w / 2,
                             std::abs(a.x() - b.x()) - w, std::abs(a.y() - b.y()) - w);
            // QPainter would draw a box that the inset made empty.
            if (box.width() <= 0 || box.height() <= 0) return;
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawRect(box);
            return;
        }
    }
}

void drawInkLayer(InkStore& store, QPainter& p, double W, double H, double now) {
    if (const auto spot = store.spotlight()) {
        const double r = spot->radius * H;
        const QPointF centre(spot->x * W, spot->y * H);
        // Restored before the strokes, which would otherwise erase instead of paint.
        p.save();
        p.fillRect(QRectF(0, 0, W, H), QColor::fromRgbF(0, 0, 0, 0.55f));
        // Clear mode would ignore the halo's alpha; DestinationOut scales what is there.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // Leaves 0.55 × (1 − 0.45), about 0.3, of dimming in the ring; the inner circle then
        // removes the rest.
        fillCircle(p, centre, 1.15 * r, QColor::fromRgbF(0, 0, 0, 0.45f));
        fillCircle(p, centre, r, QColor::fromRgbF(0, 0, 0, 1));
        p.restore();
    }
    const double fadeAfter = store.fadeAfter();
    // This call also prunes expired strokes from the store, so drawing changes it.
    for (const auto& stroke : store.liveStrokes(now)) {
        drawInkStroke(stroke, p, W, H, now, InkStore::fadeAlpha(stroke, fadeAfter, now));
    }
}

}  // namespace qm
