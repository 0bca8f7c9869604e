#include <chrono>
#include <cstdio>

#include "app/AppModel.h"
#include "base/MainQueue.h"
#include "outputs/ReplayBuffer.h"
#include "platform/gpu/GpuContext.h"
#include "render/CompositorEngine.h"
#include "scene/StaticSource.h"
#include "support/BenchAppEnvironment.h"

namespace qm {
namespace {

// A 1080p program of one full-frame still.
RenderPlan stillPlan() {
    RenderPlan plan;
    plan.layers.push_back(RenderLayer{});
    plan.layers.back().sourceID = "bench.still";
    return plan;
}

constexpr int kTicks = 300;

// Milliseconds per tick of `tick`, which renders one frame and waits for the GPU.
template <class Tick>
double msPerTick(ManualHostClock& clock, Tick&& tick) {
    for (int i = 0; i < 10; ++i) {
        clock.advance(1.0 / 30);
        tick();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTicks; ++i) {
        clock.advance(1.0 / 30);
        tick();
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count() / kTicks;
}

// The model's compositor: each tick runs the program-frame fan-out (replay on, recorders and
// streams idle) and the virtual-camera closure.
double modelTick() {
    bench::BenchAppEnvironment studio;
    ManualHostClock clock(1000);
    ManualMainQueue queue(clock);
    auto frameClock = std::make_unique<ManualFrameClock>();
    auto* frames = frameClock.get();
    AppModel model(studio.environment(clock, queue, std::move(frameClock)));
    model.engine().addSource(bench::benchStill());
    const auto plan = stillPlan();
    model.engine().setProgramPlanProvider([&](double) { return plan; });
    model.replay().waitUntilEncoded();
    const double ms = msPerTick(clock, [&] {
        frames->tick(clock.now());
        if (auto program = model.engine().programPixelBuffer()) program->waitUntilReady();
    });
    model.replay().waitUntilEncoded();
    return ms;
}

// The anchor: the same compositor tick with no frame hooks at all.
double bareTick() {
    ManualHostClock clock(1000);
    CompositorEngine engine(GpuContext::shared(), clock, std::make_unique<ManualFrameClock>());
    engine.addSource(bench::benchStill());
    const auto plan = stillPlan();
    engine.setProgramPlanProvider([&](double) { return plan; });
    return msPerTick(clock, [&] {
        engine.displayLinkFired(clock.now());
        if (auto program = engine.programPixelBuffer()) program->waitUntilReady();
    });
}

}  // namespace
}  // namespace qm

int main() {
    const double anchor = qm::bareTick();
    const double model = qm::modelTick();
    std::printf("GPU: %s\n", qm::GpuContext::shared().description().c_str());
    std::printf("compositor tick alone (anchor): %.2f ms\n", anchor);
    std::printf("tick with the model's frame hooks (fan-out, replay on, virtual camera): %.2f ms\n",
                model);
    std::printf("ratio model / anchor: %.2f\n", model / anchor);
    return 0;
}
