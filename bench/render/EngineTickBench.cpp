#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <tuple>
#include <vector>

#include "base/HostClock.h"
#include "base/SerialQueue.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/TextureUploadCache.h"
#include "render/CompositorEngine.h"
#include "render/GpuCompositor.h"
#include "scene/MixerScene.h"
#include "scene/StaticSource.h"
#include "support/Median.h"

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

// Each thumbnail is drawn once in this many ticks, so a block of them holds all of a tick's
// work in its share.
constexpr int kBlock = CompositorEngine::kThumbnailEvery;
// Untimed blocks first: the driver compiles each shader form on its first draw.
constexpr int kWarmUpBlocks = 2;
constexpr int kTimedBlocks = 16;

// An engine over the six sources, the program canvas drawn by the compositor alone beside it
// (the anchor), and the frames an output keeps of a tick. Frames are read back where the studio
// reads them: an output's on its own queue, a monitor's on the read-back thread, the anchor's as
// an output's; a tick or an anchor ends when all of its frames are. Each iteration is one tick and
// then one anchor canvas, so that both see the same load; the ratio is the median over blocks of
// iterations of the ticks' time over the anchors'. The engine's clock moves one refresh per
// tick and stands still within it, so that its frame budget never sheds work: every tick draws
// all it is given, and "draws_per_tick" counts the canvases and thumbnails drawn.
struct TickBench {
    ManualHostClock clock;
    CompositorEngine engine{GpuContext::shared(), clock, std::make_unique<ManualFrameClock>()};
    GpuCompositor anchor{GpuContext::shared(), 1920, 1080};
    GpuPixelBufferPoolRef anchorPool = anchor.makePool();
    std::vector<PixelBufferRef> pictures;
    std::vector<PixelBufferRef> outputs;
    SerialQueue output{"Bench.Output"};
    std::vector<Uuid> thumbnailScenes;  // shown in a view, which reads each new one back
    RenderPlan programPlan = showScene(0).renderPlan(0);
    double now = clock.now();
    int iterations = 0;
    int draws = 0;
    double blockTick = 0, blockAnchor = 0;
    std::vector<double> tickMs, anchorMs, ratios;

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
        engine.setDrawProbe([this](EngineCanvas, int, int) { ++draws; });
    }

    using Monitors = std::initializer_list<PixelBufferRef (CompositorEngine::*)() const>;

    // One tick with every canvas's frame read back, then the anchor's canvas; the tick's time
    // is the iteration's.
    void iterate(benchmark::State& state, Monitors monitors) {
        const double tick = tickOnce(monitors);
        const double anchored = anchorOnce();
        state.SetIterationTime(tick / 1000);
        blockTick += tick;
        blockAnchor += anchored;
        if (++iterations % kBlock != 0) return;
        tickMs.push_back(blockTick / kBlock);
        anchorMs.push_back(blockAnchor / kBlock);
        ratios.push_back(blockTick / blockAnchor);
        blockTick = blockAnchor = 0;
    }

    void warmUp(Monitors monitors) {
        for (int i = 0; i < kWarmUpBlocks * kBlock; ++i) {
            tickOnce(monitors);
            anchorOnce();
        }
        draws = 0;
    }

    double tickOnce(Monitors monitors) {
        const auto start = Clock::now();
        now += 1.0 / 60;
        clock.set(now);
        outputs.clear();
        engine.displayLinkFired(now);
        output.async([frames = outputs] {
            for (const auto& frame : frames) frame->waitUntilReady();
        });
        for (auto monitor : monitors) {
            if (PixelBufferRef frame = (engine.*monitor)()) frame->readBackLater();
        }
        for (const Uuid& scene : thumbnailScenes) {
            if (PixelBufferRef frame = engine.thumbnail(scene)) frame->readBackLater();
        }
        std::promise<void> monitorsRead;
        GpuContext::shared().readBackLater([&] { monitorsRead.set_value(); });
        output.sync([] {});
        monitorsRead.get_future().wait();
        return millisecondsSince(start);
    }

    double anchorOnce() {
        const auto start = Clock::now();
        auto canvas = anchorPool->takeBuffer();
        TextureUploadCache& cache = GpuContext::shared().textureCache();
        anchor.render(programPlan, *canvas,
                      [&](const RenderLayer& layer) {
                          return cache.bgraTexture("anchor." + layer.sourceID,
                                                   pictures[std::stoul(layer.sourceID.substr(6))]);
                      },
                      {});
        output.sync([&] { canvas->waitUntilReady(); });
        benchmark::DoNotOptimize(canvas->data()[0]);
        return millisecondsSince(start);
    }

    void report(benchmark::State& state, const char* ratioName) {
        state.counters["tick_ms"] = median(tickMs);
        state.counters["anchor_ms"] = median(anchorMs);
        state.counters[ratioName] = median(ratios);
        state.counters["draws_per_tick"] = static_cast<double>(draws) / iterations;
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
    bench.warmUp({&CompositorEngine::previewPixelBuffer});
    for (auto _ : state) bench.iterate(state, {&CompositorEngine::previewPixelBuffer});
    bench.report(state, "ratio_monitor_preview");
}
BENCHMARK(engineTickMonitorPreview)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kTimedBlocks* kBlock);

// A studio tick: program, preview, vertical program, vertical preview and studio, each with a
// plan of its own (the same show, each layer moved a little) and shown on a monitor of the main
// and studio windows at 1920×1080, and eight scene thumbnails, every canvas read back once where
// an output or a monitor would. The anchor is one program canvas of the show drawn and read back by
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
        bench.thumbnailScenes.push_back(scene.id);
    }
    engine.setAuxScenes(thumbnails);
    const TickBench::Monitors shown = {
        &CompositorEngine::previewPixelBuffer, &CompositorEngine::verticalPixelBuffer,
        &CompositorEngine::verticalPreviewPixelBuffer, &CompositorEngine::studioPixelBuffer};
    bench.warmUp(shown);
    for (auto _ : state) bench.iterate(state, shown);
    bench.report(state, "ratio_five_plans");
}
BENCHMARK(engineTickFivePlans)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kTimedBlocks* kBlock);

}  // namespace
}  // namespace qm
