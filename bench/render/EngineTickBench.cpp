#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "base/HostClock.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/TextureUploadCache.h"
#include "render/CompositorEngine.h"
#include "render/GpuCompositor.h"
#include "scene/StaticSource.h"

namespace qm {
namespace {

constexpr int kLayers = 6;

// Six 1080p sources laid out as a typical show: a full-frame background, a rounded and shadowed
// camera, and four smaller picture-in-picture layers.
RenderPlan sixLayerScene() {
    RenderPlan plan;
    for (int i = 0; i < kLayers; ++i) {
        RenderLayer layer;
        layer.sourceID = "bench." + std::to_string(i);
        if (i > 0) {
            layer.center = {0.2 + 0.15 * i, 0.3 + 0.08 * i};
            layer.size = {i == 1 ? 0.6 : 0.3, i == 1 ? 0.6 : 0.3};
            layer.corners = CornerRadii::uniform(0.05f);
            layer.shadowOpacity = 0.5f;
            layer.borderWidth = 0.01f;
        }
        plan.layers.push_back(layer);
    }
    return plan;
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One engine tick: program, preview, vertical program, vertical preview and studio, each read
// back once as an output would. The anchor, measured in the same run, is one canvas of the same
// plan drawn and read back by the compositor alone; "ratio" is tick / anchor.
void engineTick(benchmark::State& state) {
    SteadyHostClock clock;
    auto frameClock = std::make_unique<ManualFrameClock>();
    CompositorEngine engine(GpuContext::shared(), clock, std::move(frameClock));
    for (int i = 0; i < kLayers; ++i) {
        auto picture = PixelBuffer::create(1920, 1080);
        picture->fill(static_cast<std::uint8_t>(40 * i), 90, 160, 255);
        engine.addSource(
            std::make_shared<StaticSource>("bench." + std::to_string(i), "Bench", picture));
    }
    const RenderPlan plan = sixLayerScene();
    std::vector<PixelBufferRef> outputs;
    auto keep = [&](const PixelBufferRef& frame, double) { outputs.push_back(frame); };
    engine.setProgramPlanProvider([&](double) { return plan; });
    engine.setPreviewPlanProvider([&] { return plan; });
    engine.setVerticalPlanProvider([&](double) { return plan; });
    engine.setVerticalPreviewPlanProvider([&] { return plan; });
    engine.setStudioPlanProvider([&](double) { return plan; });
    engine.setOnProgramFrame(keep);
    engine.setOnVerticalFrame(keep);
    GpuCompositor anchor(GpuContext::shared(), 1920, 1080);
    auto anchorPool = anchor.makePool();
    TextureUploadCache& cache = GpuContext::shared().textureCache();
    std::vector<PixelBufferRef> pictures;
    for (int i = 0; i < kLayers; ++i) {
        auto picture = PixelBuffer::create(1920, 1080);
        picture->fill(static_cast<std::uint8_t>(40 * i), 90, 160, 255);
        pictures.push_back(picture);
    }
    auto anchorTextures = [&](const RenderLayer& layer) {
        return cache.bgraTexture("anchor." + layer.sourceID,
                                 pictures[std::stoul(layer.sourceID.substr(6))]);
    };
    double tickTotal = 0, anchorTotal = 0;
    double now = 1000;
    for (auto _ : state) {
        const auto tickStart = Clock::now();
        now += 1.0 / 60;
        outputs.clear();
        engine.displayLinkFired(now);
        for (const auto& buffer : {engine.previewPixelBuffer(), engine.verticalPreviewPixelBuffer(),
                                   engine.studioPixelBuffer()}) {
            outputs.push_back(buffer);
        }
        for (const auto& buffer : outputs) {
            if (buffer) buffer->waitUntilReady();
        }
        tickTotal += millisecondsSince(tickStart);

        state.PauseTiming();
        const auto anchorStart = Clock::now();
        auto canvas = anchorPool->takeBuffer();
        anchor.render(plan, *canvas, anchorTextures, {});
        canvas->waitUntilReady();
        benchmark::DoNotOptimize(canvas->data()[0]);
        anchorTotal += millisecondsSince(anchorStart);
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["anchor_ms"] = anchorTotal / iterations;
    state.counters["ratio"] = tickTotal / anchorTotal;
    state.SetLabel(GpuContext::shared().description());
}
BENCHMARK(engineTick)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
