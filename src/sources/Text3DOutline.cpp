/*
 * Converts a painter path into clean polygons and shrinks them for bevels. `flattenedContours`
 * flips the path to y-up, splits curves into short lines, drops degenerate contours and orients
 * the rest so that the filled area lies to the left of each edge. `insetContour` depends on that
 * orientation, because it moves each edge to its left: an outer contour shrinks while a hole
 * grows.
 */
#include "sources/Text3DOutline.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace qm {

namespace {
// Bounds the recursion, and with it the output of one cubic, to 65,536 points.
constexpr int kMaxSubdivision = 16;

double distanceToLine(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    // A curve that ends where it began has no chord to measure from, and the division below would
    // be by zero.
    if (length == 0) return QLineF(p, a).length();
    return std::abs(d.x() * (a.y() - p.y()) - d.y() * (a.x() - p.x())) / length;
}

// Appends the cubic's points after `p0`, splitting it in halves until it is flat enough.
void flattenCubic(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3,
                  double flatness, int depth, Contour& out) {
    // A cubic stays within the hull of its four control points, so when both inner ones are close
    // to the chord the curve is too.
    if (depth >= kMaxSubdivision ||
        std::max(distanceToLine(p1, p0, p3), distanceToLine(p2, p0, p3)) <= flatness) {
        out.push_back(p3);
        return;
    }
    const QPointF p01 = (p0 + p1) / 2, p12 = (p1 + p2) / 2, p23 = (p2 + p3) / 2;
    const QPointF p012 = (p01 + p12) / 2, p123 = (p12 + p23) / 2;
    const QPointF mid = (p012 + p123) / 2;
    flattenCubic(p0, p01, p012, mid, flatness, depth + 1, out);
    flattenCubic(mid, p123, p23, p3, flatness, depth + 1, out);
}

// Drops repeated points (also the closing one); nothing for a contour without area.
std::optional<Contour> cleaned(const Contour& raw) {
    Contour out;
    for (const QPointF& p : raw) {
        if (out.empty() || QLineF(out.back(), p).length() > 1e-6) out.push_back(p);
    }
    while (out.size() > 1 && QLineF(out.back(), out.front()).length() <= 1e-6) out.pop_back();
    // Three distinct points can still lie on one line, hence the area test as well as the count.
    if (out.size() < 3 || std::abs(signedDoubleArea(out)) < 1e-9) return std::nullopt;
    return out;
}

bool contains(const Contour& contour, const QPointF& p) {
    bool inside = false;
    for (std::size_t i = 0, j = contour.size() - 1; i < contour.size(); j = i++) {
        const QPointF& a = contour[i];
        const QPointF& b = contour[j];
        // Casts a ray to the right and toggles at each crossing. The strict comparison on both
        // ends counts a vertex shared by two edges once where the outline passes through, and
        // skips horizontal edges, which would divide by zero below.
        if ((a.y() > p.y()) != (b.y() > p.y()) &&
            p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x()) {
            inside = !inside;
        }
    }
    return inside;
}

QPointF leftNormal(const QPointF& from, const QPointF& to) {
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    return length == 0 ? QPointF() : QPointF(-d.y() / length, d.x() / length);
}
}  // namespace

double signedDoubleArea(const Contour& contour) {
    // Sums cross products around the outline: positive for counter-clockwise in y-up space, and 2
    // for a unit square.
    double sum = 0;
    for (std::size_t i = 0, j = contour.size() - 1; i < contour.size(); j = i++) {
        sum += contour[j].x() * contour[i].y() - contour[i].x() * contour[j].y();
    }
    return sum;
}

std::vector<Contour> flattenedContours(const QPainterPath& path, double flatness) {
    std::vector<Contour> raw;
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Qt paths have y pointing down. Negating y also reverses each contour's turning
        // direction, so the orientation test further on must see the flipped points.
        const QPointF point(e.x, -e.y);
        if (e.isMoveTo()) {
            raw.push_back({point});
        } else if (e.isLineTo()) {
            if (raw.empty()) raw.push_back({current});
            raw.back().push_back(point);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            if (raw.empty()) raw.push_back({current});
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            flattenCubic(current, point, QPointF(c2.x, -c2.y), QPointF(end.x, -end.y), flatness, 0,
                         raw.back());
            current = QPointF(end.x, -end.y);
            // Qt stores a cubic as three elements, so the two just read are skipped. The
            // `continue` keeps `current` at the curve's end instead of its first control point.
            i += 2;
            continue;
        }
        current = point;
    }
    std::vector<Contour> contours;
    for (const Contour& r : raw) {
        if (auto c = cleaned(r)) contours.push_back(std::move(*c));
    }
    // A contour inside an odd number of others is a hole.
    for (std::size_t i = 0; i < contours.size(); ++i) {
        int enclosing = 0;
        for (std::size_t j = 0; j < contours.size(); ++j) {
            // Tests only the first point, which is enough as long as contours do not cross. In an
            // "o" the outer contour has no enclosing one, and the inner has one and becomes a
            // hole.
            if (i != j && contains(contours[j], contours[i].front())) ++enclosing;
        }
        const bool hole = enclosing % 2 == 1;
        const bool counterClockwise = signedDoubleArea(contours[i]) > 0;
        // Leaves outer contours counter-clockwise and holes clockwise.
        if (hole == counterClockwise) std::reverse(contours[i].begin(), contours[i].end());
    }
    return contours;
}

std::optional<Contour> insetContour(const Contour& contour, double distance) {
    const std::size_t n = contour.size();
    Contour inset(n);
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF& prev = contour[(i + n - 1) % n];
        const QPointF& here = contour[i];
        const QPointF& next = contour[(i + 1) % n];
        const QPointF n1 = leftNormal(prev, here);
        const QPointF n2 = leftNormal(here, next);
        QPointF miter = n1 + n2;
        const double length = std::hypot(miter.x(), miter.y());
        if (length < 1e-9) return std::nullopt;  // the contour folds back on itself
        miter /= length;
        // Sharp corners get a miter of at most four times the distance.
        const double cosHalf = std::max(QPointF::dotProduct(miter, n1), 0.25);
        inset[i] = here + miter * (distance / cosHalf);
    }
    // An edge that shrank through zero turned round: the inset has vanished there.
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF original = contour[(i + 1) % n] - contour[i];
        const QPointF moved = inset[(i + 1) % n] - inset[i];
        // For example, an edge 0.3 long between two convex right angles loses 0.24 at each end and
        // comes out at −0.18, pointing backwards. One such edge rejects the whole inset.
        if (QPointF::dotProduct(original, moved) <= 0) return std::nullopt;
    }
    const double before = signedDoubleArea(contour);
    const double after = signedDoubleArea(inset);
    // Compares signs, not sizes, because a hole's area is negative both before and after.
    if ((before > 0) != (after > 0)) return std::nullopt;
    return inset;
}

}  // namespace qm
