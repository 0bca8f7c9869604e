#include <benchmark/benchmark.h>

#include "base/HostClock.h"
#include "platform/gpu/Gl.h"
#include "platform/gpu/GpuContext.h"
#include "render/ModelPersonSegmenter.h"
#include "render/VideoFilterRenderer.h"
#include "scene/VideoFilterConfig.h"

namespace qm {
namespace {

PixelBufferRef gradientFrame(int width, int height) {
    auto frame = PixelBuffer::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = frame->row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>((x + y) % 256);
            p[3] = 255;
        }
    return frame;
}

// Milliseconds of one filter at its default settings on a 1080p frame, until the GPU has
// finished it (without reading the picture back).
void filterPass(benchmark::State& state) {
    const auto kind = allVideoFilterKinds()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(rawValue(kind)));
    SteadyHostClock clock;
    VideoFilterRenderer renderer(GpuContext::shared(), clock);
    auto frame = gradientFrame(1920, 1080);
    const std::vector<VideoFilterConfig> stack{VideoFilterConfig::make(kind)};
    for (auto _ : state) {
        auto out = renderer.apply("bench", frame, stack);
        if (!out) {
            state.SkipWithError("no output buffer");
            break;
        }
        glFinish();
    }
}
BENCHMARK(filterPass)->DenseRange(0, 18)->Unit(benchmark::kMillisecond)->UseRealTime();

// Milliseconds per tick of two filtered 1080p stills of one size, until the GPU has finished.
// Without `reupload` the stills stay unchanged and each is uploaded once; with it each shows a
// new picture every tick, which is what sharing one upload slot per frame size used to cost.
void twoFilteredStills(benchmark::State& state) {
    const bool reupload = state.range(0) != 0;
    SteadyHostClock clock;
    VideoFilterRenderer renderer(GpuContext::shared(), clock);
    PixelBufferRef stills[2][2] = {{gradientFrame(1920, 1080), gradientFrame(1920, 1080)},
                                   {gradientFrame(1920, 1080), gradientFrame(1920, 1080)}};
    const std::vector<VideoFilterConfig> stack{VideoFilterConfig::make(VideoFilterKind::bw)};
    int tick = 0;
    for (auto _ : state) {
        const int set = reupload ? tick % 2 : 0;
        for (int i = 0; i < 2; ++i) {
            if (!renderer.apply("still." + std::to_string(i), stills[set][i], stack)) {
                state.SkipWithError("no output buffer");
                return;
            }
        }
        glFinish();
        ++tick;
    }
}
BENCHMARK(twoFilteredStills)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("reupload")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Milliseconds of one segmentation of a 1080p frame: 0 fast, 1 balanced, 2 accurate.
void segmentation(benchmark::State& state) {
    const auto quality = static_cast<SegmentationQuality>(state.range(0));
    auto segmenter = makeModelPersonSegmenter();
    segmenter->setQuality(quality);
    auto frame = gradientFrame(1920, 1080);
    if (!segmenter->segment(*frame)) {
        state.SkipWithError("segmentation models missing: run tools/fetch-models");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(segmenter->segment(*frame));
}
BENCHMARK(segmentation)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
