#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/TextureUploadCache.h"
#include "render/GpuCompositor.h"
#include "scene/RenderPlan.h"

namespace qm {
namespace {

constexpr int kLayers = 8;

PixelBufferRef noise(int width, int height, unsigned seed) {
    auto picture = PixelBuffer::create(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture->row(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = seed | 0xFF000000u;
        }
    }
    return picture;
}

RenderPlan eightRotatedRoundedShadowedLayers() {
    RenderPlan plan;
    for (int i = 0; i < kLayers; ++i) {
        RenderLayer layer;
        layer.sourceID = "bench." + std::to_string(i);
        layer.rotation = 0.05f * static_cast<float>(i + 1);
        layer.corners = CornerRadii::uniform(0.08f);
        layer.shadowOpacity = 0.6f;
        layer.borderWidth = 0.01f;
        plan.layers.push_back(layer);
    }
    return plan;
}

// Milliseconds per 1920×1080 canvas, the CPU readback included. With `reupload` every source
// shows a new picture each frame (a live camera); without it the textures are reused.
void compositeFullHd(benchmark::State& state) {
    const bool reupload = state.range(0) != 0;
    GpuContext& context = GpuContext::shared();
    GpuCompositor compositor(context, 1920, 1080);
    auto pool = compositor.makePool();
    std::vector<PixelBufferRef> frames[2];
    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < kLayers; ++i) frames[set].push_back(noise(1920, 1080, 17u * i + set));
    }
    const RenderPlan plan = eightRotatedRoundedShadowedLayers();
    int frame = 0;
    auto textures = [&](const RenderLayer& layer) {
        const int index = std::stoi(layer.sourceID.substr(6));
        const int set = reupload ? frame % 2 : 0;
        return context.textureCache().bgraTexture(layer.sourceID, frames[set][index]);
    };
    for (auto _ : state) {
        auto canvas = pool->takeBuffer();
        compositor.render(plan, *canvas, textures, {});
        canvas->waitUntilReady();
        benchmark::DoNotOptimize(canvas->data()[0]);
        ++frame;
    }
    state.SetLabel(context.description());
}
BENCHMARK(compositeFullHd)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("reupload")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qm
