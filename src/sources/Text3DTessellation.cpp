/*
 * Fills outlines with triangles by running them through the GLU tessellator. The triangulate
 * function feeds in the contours, and GLU answers through the callbacks, which collect their
 * results in the Tessellation passed along as polygon data.
 */
#include "sources/Text3DTessellation.h"

// GLU's tessellator only: this file includes no other GL header.
#include <GL/glu.h>

#include <array>
#include <deque>
#include <memory>

namespace qm {

namespace {
struct Tessellation {
    std::vector<QPointF> triangles;
    // GLU keeps bare pointers to these coordinates until the polygon ends. A vector would move
    // them as it grew; push_back on a deque does not.
    std::deque<std::array<GLdouble, 3>> points;  // stable addresses for GLU
    bool failed = false;
};

void GLAPIENTRY onVertex(void* vertex, void* data) {
    const auto* p = static_cast<const GLdouble*>(vertex);
    static_cast<Tessellation*>(data)->triangles.emplace_back(p[0], p[1]);
}

// Asking for edge flags makes GLU emit separate triangles only (no fans or strips).
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}

// Called where edges cross or points coincide. The new point needs storage that outlives the call,
// so it joins the input points.
void GLAPIENTRY onCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
    auto* t = static_cast<Tessellation*>(data);
    t->points.push_back({coords[0], coords[1], coords[2]});
    *out = t->points.back().data();
}

void GLAPIENTRY onError(GLenum, void* data) { static_cast<Tessellation*>(data)->failed = true; }
}  // namespace

std::vector<QPointF> triangulate(const std::vector<Contour>& contours) {
    std::unique_ptr<GLUtesselator, void (*)(GLUtesselator*)> tess(gluNewTess(), gluDeleteTess);
    if (!tess) return {};
    Tessellation t;
    using Callback = void(GLAPIENTRY*)();
    gluTessCallback(tess.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&onVertex));
    gluTessCallback(tess.get(), GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&onEdgeFlag));
    gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&onCombine));
    gluTessCallback(tess.get(), GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&onError));
    // An outer contour counts +1 and a hole −1, so a hole sums to 0 and stays open, while two
    // overlapping outlines sum to 2 and stay filled.
    gluTessProperty(tess.get(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // States the plane's normal outright, so GLU does not have to derive it from the points.
    gluTessNormal(tess.get(), 0, 0, 1);
    gluTessBeginPolygon(tess.get(), &t);
    for (const Contour& contour : contours) {
        gluTessBeginContour(tess.get());
        for (const QPointF& p : contour) {
            t.points.push_back({p.x(), p.y(), 0});
            gluTessVertex(tess.get(), t.points.back().data(), t.points.back().data());
        }
        gluTessEndContour(tess.get());
    }
    gluTessEndPolygon(tess.get());
    // Triangles collected before an error are dropped: the caller gets a whole result or an empty
    // one.
    if (t.failed) return {};
    return std::move(t.triangles);
}

}  // namespace qm
