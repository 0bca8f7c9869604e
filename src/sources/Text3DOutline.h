#pragma once

#include <QPainterPath>
#include <QPointF>
#include <optional>
#include <vector>

namespace qm {

// One closed outline of glyphs in a y-up plane, without a repeated closing point.
using Contour = std::vector<QPointF>;

// The closed outlines of `path` (a y-down glyph path), flipped to y up and flattened so that no
// curve strays more than `flatness` from its chords. Outer contours run counter-clockwise and
// holes clockwise, so the filled side is always on the left.
std::vector<Contour> flattenedContours(const QPainterPath& path, double flatness);

// The contour moved `distance` into its filled side, vertex for vertex; nothing when the inset
// would vanish or turn inside out.
std::optional<Contour> insetContour(const Contour& contour, double distance);

// Twice the signed area: positive for counter-clockwise contours.
double signedDoubleArea(const Contour& contour);

}  // namespace qm
