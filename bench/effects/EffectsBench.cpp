#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

#include "base/HostClock.h"
#include "platform/gpu/Gl.h"
#include "platform/gpu/GpuContext.h"
#include "render/ModelPersonSegmenter.h"
#include "render/VideoFilterRenderer.h"
#include "render/tflite/KernelThreads.h"
#include "render/tflite/TfliteInterpreter.h"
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

using Lanes8 = float __attribute__((vector_size(32)));

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Fused multiply-adds per second of one core at eight lanes (AVX2 and FMA), chains long enough
// to hide the latency: no float kernel on this machine can beat it. Timed by the thread's own
// CPU time, so that time the machine gives to others does not lower it.
__attribute__((target("avx2,fma"))) double multiplyAddsPerSecond(long rounds) {
    constexpr int kChains = 10;
    // Named, so that they stay in registers.
    Lanes8 a0 = Lanes8{} + 0, a1 = a0 + 1, a2 = a0 + 2, a3 = a0 + 3, a4 = a0 + 4, a5 = a0 + 5,
           a6 = a0 + 6, a7 = a0 + 7, a8 = a0 + 8, a9 = a0 + 9;
    const Lanes8 scale = Lanes8{} + 0.999999f, step = Lanes8{} + 1e-7f;
    const double start = threadCpuSeconds();
    for (long r = 0; r < rounds; ++r) {
        a0 = a0 * scale + step;
        a1 = a1 * scale + step;
        a2 = a2 * scale + step;
        a3 = a3 * scale + step;
        a4 = a4 * scale + step;
        a5 = a5 * scale + step;
        a6 = a6 * scale + step;
        a7 = a7 * scale + step;
        a8 = a8 * scale + step;
        a9 = a9 * scale + step;
    }
    const double seconds = threadCpuSeconds() - start;
    const Lanes8 sum = a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9;
    benchmark::DoNotOptimize(sum[0]);
    return static_cast<double>(rounds) * kChains * 8 / seconds;
}

// Milliseconds of one segmentation of a 1080p frame: 0 fast, 1 balanced, 2 accurate; on the
// caller's thread alone (threads 1) or on the kernel threads as the studio runs it (threads 0).
// The anchor is the floor: the model's convolution multiply-adds at one core's fused
// multiply-add rate times the threads used. The rate is measured again before each block of
// frames, since the machine's speed drifts; "ratio" is the segmentation's total time over the
// total of each frame's floor.
void segmentation(benchmark::State& state) {
    constexpr int kFramesPerBlock = 16;
    constexpr long kRoundsPerRate = 2'000'000;  // a few milliseconds
    const auto quality = static_cast<SegmentationQuality>(state.range(0));
    const bool alone = state.range(1) == 1;
    std::optional<tflite::KernelThreads::CallerOnly> callerOnly;
    if (alone) callerOnly.emplace();
    const int threads = alone ? 1 : tflite::KernelThreads::shared().workerCount() + 1;
    auto segmenter = makeModelPersonSegmenter();
    segmenter->setQuality(quality);
    auto frame = gradientFrame(1920, 1080);
    const auto model = tflite::TfliteModel::load(segmentationModelDirectory() /
                                                 (quality == SegmentationQuality::fast
                                                      ? "selfie_segmentation_landscape.tflite"
                                                      : "selfie_segmentation.tflite"));
    auto interpreter = model ? tflite::TfliteInterpreter::create(*model)
                             : tl::unexpected(tflite::ModelError::malformed);
    if (!segmenter->segment(*frame) || !interpreter) {
        state.SkipWithError("segmentation models missing: run tools/fetch-models");
        return;
    }
    auto floorMs = [&] {
        return interpreter->multiplyAdds() / (multiplyAddsPerSecond(kRoundsPerRate) * threads) *
               1e3;
    };
    double totalMs = 0, totalFloorMs = 0, blockFloorMs = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (frames++ % kFramesPerBlock == 0) blockFloorMs = floorMs();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(segmenter->segment(*frame));
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(seconds.count());
        totalMs += seconds.count() * 1e3;
        totalFloorMs += blockFloorMs;
    }
    state.counters["threads"] = threads;
    state.counters["floor_ms"] = totalFloorMs / static_cast<double>(frames);
    state.counters["ratio"] = totalMs / totalFloorMs;
}
BENCHMARK(segmentation)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"quality", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseManualTime();

}  // namespace
}  // namespace qm
