/*
 * Turns a text configuration into a triangle mesh with flat normals. The text becomes a painter
 * path, then flattened contours whose filled side is on the left, then an optional inset of each
 * contour. Caps are triangulated from the insets, or from the outlines where there is none, and
 * bands of quads join the front to the back. The bounds are computed last, from the finished
 * vertices.
 */
#include "sources/Text3DMesh.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "sources/Text3DOutline.h"
#include "sources/Text3DTessellation.h"
#include "sources/TextFont.h"

namespace qm {

namespace {
// A glyph contour and, when it keeps a bevel, its inset.
struct BevelledContour {
    Contour outline;
    // Empty when there is no bevel or when the inset collapsed. The cap then uses the outline
    // itself and the side wall runs the full depth, so the surfaces still meet.
    std::optional<Contour> inset;
};

class MeshWriter {
  public:
    explicit MeshWriter(Text3DMesh& mesh) : mesh_(mesh) {}

    void triangle(const QVector3D& a, const QVector3D& b, const QVector3D& c, QVector3D normal) {
        // Vertices are repeated for each triangle instead of shared, which lets neighbouring faces
        // keep separate normals and hard edges.
        for (const QVector3D& p : {a, b, c}) vertex(p, normal);
    }
    // A flat quad a-b-c-d whose normal points to the side of `outward`.
    void quad(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& d,
              const QVector3D& outward) {
        QVector3D normal = QVector3D::crossProduct(b - a, d - a);
        // The corner at `a` gives no usable normal when its two edges are parallel or one has no
        // length, so the corner at `b` is tried instead.
        if (normal.lengthSquared() < 1e-12) normal = QVector3D::crossProduct(c - b, a - b);
        normal.normalize();
        // Only the normal is turned; the order of the vertices stays as passed, so it need not
        // agree with the normal.
        if (QVector3D::dotProduct(normal, outward) < 0) normal = -normal;
        triangle(a, b, c, normal);
        triangle(a, c, d, normal);
    }

  private:
    void vertex(const QVector3D& p, const QVector3D& n) {
        mesh_.vertices.insert(mesh_.vertices.end(), {p.x(), p.y(), p.z(), n.x(), n.y(), n.z()});
    }
    Text3DMesh& mesh_;
};

QVector3D at(const QPointF& p, double z) {
    return QVector3D(static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(z));
}

// The outward direction of the edge a→b: its right side, away from the filled left.
QVector3D outwardOf(const QPointF& a, const QPointF& b) {
    const QPointF d = b - a;
    return QVector3D(static_cast<float>(d.y()), static_cast<float>(-d.x()), 0).normalized();
}

// Quads joining `from` at z0 to `to` at z1, vertex for vertex; `lean` tilts the outward
// direction towards the cap the band faces.
void band(MeshWriter& out, const Contour& from, double z0, const Contour& to, double z1,
          float lean) {
    const std::size_t n = from.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        // Relies on `from` and `to` having equal vertex counts and matching edge directions, which
        // `insetContour` ensures for the insets it returns.
        const QVector3D outward = outwardOf(to[i], to[j]) + QVector3D(0, 0, lean);
        out.quad(at(from[i], z0), at(from[j], z0), at(to[j], z1), at(to[i], z1), outward);
    }
}

void cap(MeshWriter& out, const std::vector<Contour>& contours, double z, float facing) {
    const std::vector<QPointF> triangles = triangulate(contours);
    const QVector3D normal(0, 0, facing);
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        out.triangle(at(triangles[i], z), at(triangles[i + 1], z), at(triangles[i + 2], z), normal);
    }
}

void computeBounds(Text3DMesh& mesh) {
    // Without vertices the bounds stay at zero, so `centre()` is the origin and not a value
    // derived from the float limits.
    if (mesh.vertices.empty()) return;
    constexpr float kMax = std::numeric_limits<float>::max();
    QVector3D lo(kMax, kMax, kMax), hi(-kMax, -kMax, -kMax);
    for (std::size_t i = 0; i < mesh.vertices.size(); i += Text3DMesh::kFloatsPerVertex) {
        const QVector3D p(mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]);
        lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), std::min(lo.z(), p.z()));
        hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), std::max(hi.z(), p.z()));
    }
    mesh.boundsMin = lo;
    mesh.boundsMax = hi;
}
}  // namespace

Text3DMesh buildText3DMesh(const Text3DConfig& config) {
    const QFont font =
        resolveTextFont(config.fontName, Text3DMesh::kFontUnits, config.bold, /*italic=*/false);
    const QString text =
        config.text.empty() ? QStringLiteral(" ") : QString::fromStdString(config.text);
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);

    const double depth = std::max(config.depth, 0.0) * Text3DMesh::kFontUnits;
    const double chamfer = std::max(config.chamfer, 0.0) * Text3DMesh::kFontUnits;
    // The bevel takes at most half the depth on each face.
    const double bevelDepth = std::min(chamfer, depth / 2);
    const double front = depth / 2;
    const double back = -depth / 2;

    std::vector<BevelledContour> contours;
    for (Contour& c : flattenedContours(path, Text3DMesh::kFlatness)) {
        std::optional<Contour> inset;
        // Must come before the push below, which moves the contour's points away.
        if (bevelDepth > 0) inset = insetContour(c, chamfer);
        contours.push_back({std::move(c), std::move(inset)});
    }

    Text3DMesh mesh;
    MeshWriter out(mesh);
    std::vector<Contour> capOutlines;
    for (const BevelledContour& c : contours) {
        capOutlines.push_back(c.inset ? *c.inset : c.outline);
    }
    cap(out, capOutlines, front, 1);
    // At zero depth both faces would coincide, so the mesh is just the front cap.
    if (depth > 0) {
        cap(out, capOutlines, back, -1);
        for (const BevelledContour& c : contours) {
            const double sideFront = c.inset ? front - bevelDepth : front;
            const double sideBack = c.inset ? back + bevelDepth : back;
            if (c.inset) {
                band(out, *c.inset, front, c.outline, sideFront, 1);
                band(out, c.outline, sideBack, *c.inset, back, -1);
            }
            band(out, c.outline, sideFront, c.outline, sideBack, 0);
        }
    }
    computeBounds(mesh);
    return mesh;
}

}  // namespace qm
