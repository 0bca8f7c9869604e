#include <benchmark/benchmark.h>

#include "base/HostClock.h"
#include "platform/gpu/GpuContext.h"
#include "render/CompositorEngine.h"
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

// One engine tick: program, preview, vertical program, vertical preview and studio, each read
// back once as an output would.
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
    double now = 1000;
    for (auto _ : state) {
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
    }
    state.SetLabel(GpuContext::shared().description());
}
BENCHMARK(engineTick)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
