#include <benchmark/benchmark.h>

#include <chrono>
#include <tuple>
#include <vector>

#include "base/HostClock.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/TextureUploadCache.h"
#include "render/CompositorEngine.h"
#include "render/GpuCompositor.h"
#include "scene/MixerScene.h"
#include "scene/StaticSource.h"

namespace qm {
namespace {

constexpr int kLayers = 6;
constexpr int kThumbnails = 8;

// Six 1080p sources laid out as a typical show: a full-frame background, a rounded and shadowed
// camera, and four smaller picture-in-picture layers; `nudge` moves each layer a little, so that
// each canvas of a tick has a plan of its own.
std::vector<LayerState> sixLayerShow(double nudge) {
    std::vector<LayerState> layers;
    for (int i = 0; i < kLayers; ++i) {
        LayerState layer("bench." + std::to_string(i));
        layer.zOrder = i;
        if (i > 0) {
            layer.center = {0.2 + 0.15 * i + nudge, 0.3 + 0.08 * i - nudge};
            layer.size = {i == 1 ? 0.6 : 0.3, i == 1 ? 0.6 : 0.3};
            layer.corners = CornerRadii::uniform(0.05f);
            layer.shadowOpacity = 0.5f;
            layer.borderWidth = 0.01f;
        }
        layers.push_back(layer);
    }
    return layers;
}

MixerScene showScene(double nudge) {
    MixerScene scene;
    scene.layers = sixLayerShow(nudge);
    return scene;
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

PixelBufferRef picture(int i) {
    auto picture = PixelBuffer::create(1920, 1080);
    picture->fill(static_cast<std::uint8_t>(40 * i), 90, 160, 255);
    return picture;
}

// An engine over the six sources, the program canvas drawn by the compositor alone beside it
// (the anchor), and the frames an output keeps of a tick.
struct TickBench {
    SteadyHostClock clock;
    CompositorEngine engine{GpuContext::shared(), clock, std::make_unique<ManualFrameClock>()};
    GpuCompositor anchor{GpuContext::shared(), 1920, 1080};
    GpuPixelBufferPoolRef anchorPool = anchor.makePool();
    std::vector<PixelBufferRef> pictures;
    std::vector<PixelBufferRef> outputs;
    RenderPlan programPlan = showScene(0).renderPlan(0);
    double now = 1000;
    double tickTotal = 0, anchorTotal = 0;

    TickBench() {
        for (int i = 0; i < kLayers; ++i) {
            pictures.push_back(picture(i));
            engine.addSource(
                std::make_shared<StaticSource>("bench." + std::to_string(i), "Bench", pictures[i]));
        }
        engine.setProgramPlanProvider([this](double) { return programPlan; });
        auto keep = [this](const PixelBufferRef& frame, double) { outputs.push_back(frame); };
        engine.setOnProgramFrame(keep);
        engine.setOnVerticalFrame(keep);
    }

    // One tick with every canvas's frame read back, then the anchor's canvas, timed apart.
    void iterate(benchmark::State& state,
                 std::initializer_list<PixelBufferRef (CompositorEngine::*)() const> monitors) {
        const auto tickStart = Clock::now();
        now += 1.0 / 60;
        outputs.clear();
        engine.displayLinkFired(now);
        for (auto monitor : monitors) outputs.push_back((engine.*monitor)());
        for (const auto& buffer : outputs) {
            if (buffer) buffer->waitUntilReady();
        }
        tickTotal += millisecondsSince(tickStart);

        state.PauseTiming();
        const auto anchorStart = Clock::now();
        auto canvas = anchorPool->takeBuffer();
        TextureUploadCache& cache = GpuContext::shared().textureCache();
        anchor.render(programPlan, *canvas,
                      [&](const RenderLayer& layer) {
                          return cache.bgraTexture("anchor." + layer.sourceID,
                                                   pictures[std::stoul(layer.sourceID.substr(6))]);
                      },
                      {});
        canvas->waitUntilReady();
        benchmark::DoNotOptimize(canvas->data()[0]);
        anchorTotal += millisecondsSince(anchorStart);
        state.ResumeTiming();
    }

    void report(benchmark::State& state, const char* ratioName) {
        state.counters["anchor_ms"] = anchorTotal / static_cast<double>(state.iterations());
        state.counters[ratioName] = tickTotal / anchorTotal;
        state.SetLabel(GpuContext::shared().description());
    }
};

// Program and a preview of its own that only its 400×225 monitor takes, both read back. The
// anchor is the program canvas drawn and read back by the compositor alone;
// "ratio_monitor_preview" is tick / anchor.
void engineTickMonitorPreview(benchmark::State& state) {
    TickBench bench;
    const RenderPlan preview = showScene(0.01).renderPlan(0);
    bench.engine.setPreviewPlanProvider([&] { return preview; });
    auto monitor = bench.engine.watchCanvas(EngineCanvas::preview);
    monitor->setShownSize(400, 225);
    for (auto _ : state) bench.iterate(state, {&CompositorEngine::previewPixelBuffer});
    bench.report(state, "ratio_monitor_preview");
}
BENCHMARK(engineTickMonitorPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// A studio tick: program, preview, vertical program, vertical preview and studio, each with a
// plan of its own (the same show, each layer moved a little) and shown on a monitor of the main
// and studio windows at 1920×1080, and eight scene thumbnails, every canvas read back once as an
// output or a monitor would. The anchor is one program canvas of the show drawn and read back by
// the compositor alone; "ratio_five_plans" is tick / anchor.
void engineTickFivePlans(benchmark::State& state) {
    TickBench bench;
    std::vector<std::unique_ptr<MonitorDemand::Watch>> monitors;
    for (auto [canvas, width, height] :
         {std::tuple{EngineCanvas::preview, 800, 450}, std::tuple{EngineCanvas::vertical, 253, 450},
          std::tuple{EngineCanvas::verticalPreview, 253, 450},
          std::tuple{EngineCanvas::studio, 800, 450}}) {
        monitors.push_back(bench.engine.watchCanvas(canvas));
        monitors.back()->setShownSize(width, height);
    }
    const RenderPlan preview = showScene(0.01).renderPlan(0);
    const RenderPlan vertical = showScene(0.02).renderPlan(0);
    const RenderPlan verticalPreview = showScene(0.03).renderPlan(0);
    const RenderPlan studio = showScene(0.04).renderPlan(0);
    CompositorEngine& engine = bench.engine;
    engine.setPreviewPlanProvider([&] { return preview; });
    engine.setVerticalPlanProvider([&](double) { return vertical; });
    engine.setVerticalPreviewPlanProvider([&] { return verticalPreview; });
    engine.setStudioPlanProvider([&](double) { return studio; });
    std::unordered_map<Uuid, MixerScene> thumbnails;
    for (int i = 0; i < kThumbnails; ++i) {
        MixerScene scene = showScene(0.005 * i);
        thumbnails[scene.id] = scene;
    }
    engine.setAuxScenes(thumbnails);
    for (auto _ : state) {
        bench.iterate(state, {&CompositorEngine::previewPixelBuffer,
                              &CompositorEngine::verticalPreviewPixelBuffer,
                              &CompositorEngine::studioPixelBuffer});
    }
    bench.report(state, "ratio_five_plans");
}
BENCHMARK(engineTickFivePlans)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
