// Milliseconds per annotation render (1920×1080, 20 pen strokes of 200 points and a spotlight)
// and microseconds per presenter `apply` on a 12-layer plan, each against its anchor run in the
// same process: plain QPainter polylines for the render, a copy of the plan for `apply`.
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

#include "control/presenter/InkDrawing.h"
#include "control/presenter/InkStore.h"
#include "control/presenter/PresenterEngine.h"

namespace qm {
namespace {

// Measures two pieces of presenter work and prints each beside a simpler anchor timed by the same
// helper. The render part fills an ink store and draws it into one reused image, against direct
// QPainter calls on the same points. The apply part prepares an engine with a target, a zoom and a
// spotlight, then hands it a fresh copy of one plan per run. The helper averages over the runs
// after its untimed first call, so the run count must be above zero.
double secondsPerRun(int runs, const std::function<void()>& work) {
    work();  // warm up
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

std::vector<InkStroke> penStrokes() {
    std::vector<InkStroke> strokes;
    for (int s = 0; s < 20; ++s) {
        InkStroke stroke;
        stroke.color = {0.18, 0.82, 0.75};
        for (int i = 0; i < 200; ++i) {
            // Dividing by 199, not 200, puts the last of the 200 points exactly at t = 1, where x
            // is 0.95.
            const double t = i / 199.0;
            // Coordinates are fractions of the frame. Strokes sit 0.045 apart and share one wobble
            // of ±0.02, so they never cross; the last is centred on 0.905 and stays inside the
            // picture. The third value swings between 0 and 1.
            stroke.points.push_back({0.05 + 0.9 * t, 0.05 + 0.045 * s + 0.02 * std::sin(t * 20),
                                     0.5 + 0.5 * std::sin(t * 7), 0});
        }
        stroke.endedAt = 0;
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

void benchRender() {
    constexpr int W = 1920, H = 1080;
    InkStore store;
    store.setSpotlight(InkSpotlight{0.5, 0.5, 0.14});
    const auto strokes = penStrokes();
    for (const auto& stroke : strokes) {
        store.beginStroke(stroke);
        store.commitDraft(0);
    }
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    const double ours = secondsPerRun(20, [&] {
        // Both lambdas clear the shared image first, since drawing would otherwise pile up from
        // run to run.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        prepareInkPainter(painter);
        drawInkLayer(store, painter, W, H, 1);
    });
    const double anchor = secondsPerRun(20, [&] {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(0, 0, W, H), QColor(0, 0, 0, 140));
        // DestinationOut erases the dark layer inside the ellipse. The radius 151.2 is 0.14 ×
        // 1080, and SourceOver has to be restored afterwards or the strokes would erase too.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(W / 2.0, H / 2.0), 151.2, 151.2);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(
            QPen(QColor(46, 209, 191), 0.006 * H, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const auto& stroke : strokes) {
            QPolygonF line;
            for (const auto& p : stroke.points) line << QPointF(p.x * W, p.y * H);
            painter.drawPolyline(line);
        }
    });
    std::printf(
        "annotation render 1920x1080, 20 strokes x 200 points + spotlight: %.2f ms; "
        "anchor (QPainter polylines) %.2f ms; ratio %.2f\n",
        ours * 1e3, anchor * 1e3, ours / anchor);
}

void benchApply() {
    PresenterEngine engine;
    engine.setInkStore(std::make_shared<InkStore>());
    engine.inkStore()->setSpotlight(InkSpotlight{});
    engine.setTarget("display:1", 1, "Display");
    engine.stepZoom(2);
    for (int i = 0; i < 60; ++i) engine.tick(1 + i / 60.0);
    RenderPlan plan;
    for (int i = 0; i < 12; ++i) {
        RenderLayer layer;
        layer.sourceID = i == 5 ? "display:1" : "camera:" + std::to_string(i);
        plan.layers.push_back(layer);
    }
    std::size_t sink = 0;
    const double ours = secondsPerRun(20000, [&] {
        RenderPlan copy = plan;
        // apply takes the plan by move, so each run needs its own copy; that copy is timed here
        // and in the anchor alike.
        sink += engine.apply(std::move(copy)).layers.size();
    });
    const double anchor = secondsPerRun(20000, [&] {
        RenderPlan copy = plan;
        // Puts a second copy of layer 5 right behind it, turning 12 layers into 13.
        copy.layers.insert(copy.layers.begin() + 6, copy.layers[5]);
        sink += copy.layers.size();
    });
    // Printing a value derived from sink keeps the results of both loops in use, so the compiler
    // cannot drop the work.
    std::printf(
        "presenter apply, 12 layers, zoomed and inked: %.2f us; anchor (copy and insert) "
        "%.2f us; ratio %.2f (%zu)\n",
        ours * 1e6, anchor * 1e6, ours / anchor, sink % 2);
}

}  // namespace
}  // namespace qm

int main() {
    qm::benchRender();
    qm::benchApply();
}
