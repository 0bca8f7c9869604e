/*
 * Times three scene operations: planning a frame, writing a scene as JSON and reading a source's
 * latest picture. The first two share one synthetic scene built before timing starts, with the
 * layer count as the benchmark argument. Planning moves its time on by a sixtieth of a second per
 * pass, as a 60 fps output would.
 */
#include <benchmark/benchmark.h>

#include "base/JsonCoding.h"
#include "scene/BaseSource.h"
#include "scene/MixerScene.h"

namespace qm {
namespace {

// A busy scene: every layer animated, with a filter and a mask, half of them stacked out of order.
MixerScene busyScene(int layerCount) {
    MixerScene scene;
    for (int i = 0; i < layerCount; ++i) {
        LayerState layer("source-" + std::to_string(i));
        // Gives 0, 2, 4, 1, 3 and repeats, so scenes of more than five layers also contain equal
        // orders.
        layer.zOrder = (i * 7) % 5;
        layer.animation.kind = LayerAnimation::Kind::jitter;
        layer.animation.enter = LayerAnimation::Move::pop;
        layer.animation.enterAt = 10;
        layer.videoFilters = {VideoFilterConfig::make(VideoFilterKind::colorControls)};
        layer.maskPolygons = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
        scene.layers.push_back(layer);
    }
    return scene;
}

void BM_RenderPlan(benchmark::State& state) {
    const MixerScene scene = busyScene(static_cast<int>(state.range(0)));
    // Starts at the layers' enterAt, so the first passes fall at the start of the enter move.
    double t = 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.renderPlan(t, 1));
        t += 1.0 / 60;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderPlan)->Arg(4)->Arg(16)->Arg(64);

void BM_SceneToJson(benchmark::State& state) {
    const MixerScene scene = busyScene(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Json(scene).dump());
}
BENCHMARK(BM_SceneToJson)->Arg(16);

class BenchSource final : public BaseSource {
  public:
    BenchSource() : BaseSource("bench", "Bench", SourceKind::camera) {}
    tl::expected<void, SourceError> start() override { return {}; }
    void stop() override {}
};

void BM_FrameSlotRead(benchmark::State& state) {
    BenchSource source;
    // Published once, so the loop times reads alone.
    source.publish(Frame{PixelBuffer::create(16, 16), 0});
    for (auto _ : state) benchmark::DoNotOptimize(source.latestPixelBuffer());
}
BENCHMARK(BM_FrameSlotRead);

}  // namespace
}  // namespace qm
