#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "QuadAnchor.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/TextureUploadCache.h"
#include "render/GpuCompositor.h"
#include "scene/RenderPlan.h"
#include "support/Median.h"

namespace qm {
namespace {

constexpr int kLayers = 8;

// An opaque picture, flagged as a camera's or a clip's frames are unless `flagged` is false (as
// for a web page's or a text's, which may hold transparency).
PixelBufferRef noise(int width, int height, unsigned seed, bool flagged = true) {
    auto picture = PixelBuffer::create(width, height);
    picture->setOpaque(flagged);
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

// Eight whole-canvas layers shown unturned at exactly their pictures' size, undecorated.
RenderPlan eightFlatLayers() {
    RenderPlan plan;
    for (int i = 0; i < kLayers; ++i) {
        RenderLayer layer;
        layer.sourceID = "bench." + std::to_string(i);
        layer.opacity = 0.9f;
        plan.layers.push_back(layer);
    }
    return plan;
}

// The compositor's canvas (unchanged sources) against the anchor doing the same visible work,
// drawn in turn in each iteration; "ratio" is the median over the iterations of compositor /
// anchor. Scene 0 is the rotated, decorated bench scene (decorated anchor); scene 1 the same
// pictures drawn flat at 1:1 (plain anchor). With `opaque` 0 the pictures are not flagged opaque,
// so neither can leave out what the layers above hide.
void compositorAgainstAnchors(benchmark::State& state) {
    const bool flat = state.range(0) != 0;
    const bool flagged = state.range(1) != 0;
    GpuContext& context = GpuContext::shared();
    GpuCompositor compositor(context, 1920, 1080);
    auto pool = compositor.makePool();
    std::vector<PixelBufferRef> frames;
    for (int i = 0; i < kLayers; ++i) frames.push_back(noise(1920, 1080, 17u * i, flagged));
    const RenderPlan plan = flat ? eightFlatLayers() : eightRotatedRoundedShadowedLayers();
    auto textures = [&](const RenderLayer& layer) {
        return context.textureCache().bgraTexture(layer.sourceID,
                                                  frames[std::stoul(layer.sourceID.substr(6))]);
    };
    QuadAnchor anchor(context, frames);
    const auto decoration =
        flat ? QuadAnchor::Decoration::plain : QuadAnchor::Decoration::decorated;
    using Clock = std::chrono::steady_clock;
    auto millisecondsOf = [](auto&& work) {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> project, anchored, ratios;
    for (auto _ : state) {
        project.push_back(millisecondsOf([&] {
            auto canvas = pool->takeBuffer();
            compositor.render(plan, *canvas, textures, {});
            canvas->waitUntilReady();
            benchmark::DoNotOptimize(canvas->data()[0]);
        }));
        context.makeCurrent();
        anchored.push_back(millisecondsOf([&] { anchor.drawAndReadBack(plan, decoration); }));
        ratios.push_back(project.back() / anchored.back());
    }
    state.counters["project_ms"] = median(project);
    state.counters["anchor_ms"] = median(anchored);
    state.counters["ratio"] = median(ratios);
    state.SetLabel(context.description());
}
BENCHMARK(compositorAgainstAnchors)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"flat", "opaque"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qm
