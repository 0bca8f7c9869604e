#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/AppModel.h"
#include "audio/FakeAudioSystem.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "outputs/ReplayBuffer.h"
#include "outputs/VirtualCameraFrameSink.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "platform/gpu/GpuContext.h"
#include "platform/hotkeys/GlobalKeyGrabber.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "render/CompositorEngine.h"
#include "scene/StaticSource.h"
#include "sources/FakeScreenCaptureBackend.h"

namespace qm {
namespace {

// Takes each virtual-camera frame as a client would, without a device.
class DroppingVirtualCamera final : public VirtualCameraFrameSink {
  public:
    void send(const PixelBufferRef&, double) override {}
};

class NoKeys final : public GlobalKeyGrabber {
  public:
    bool grab(KeyCombination) override { return false; }
    void ungrab(KeyCombination) override {}
    void setPressHandler(std::function<void(KeyCombination)>) override {}
};

std::filesystem::path privateDataDir() {
    char folder[] = "/tmp/quillmarrow-bench-XXXXXX";
    const std::filesystem::path made = mkdtemp(folder);
    ::setenv("QUILLMARROW_DATA_DIR", made.c_str(), 1);
    ::setenv("QUILLMARROW_MEDIA_DIR", (made / "media").c_str(), 1);
    return made;
}

// A 1080p program of one full-frame still.
RenderPlan stillPlan() {
    RenderPlan plan;
    plan.layers.push_back(RenderLayer{});
    plan.layers.back().sourceID = "bench.still";
    return plan;
}

std::shared_ptr<StaticSource> still() {
    auto picture = PixelBuffer::create(1920, 1080);
    picture->fill(40, 90, 160, 255);
    return std::make_shared<StaticSource>("bench.still", "Bench", picture);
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
    const auto data = privateDataDir();
    ManualHostClock clock(1000);
    ManualMainQueue queue(clock);
    SystemWallClock wall;
    Settings settings(data / "preferences.json");
    test::FakeAudioSystem audio;
    FakeVideoCaptureBackend cameras;
    test::FakeScreenCaptureBackend screens;
    InMemoryKeychain keychain;
    NoKeys keys;
    AppPorts ports;
    ports.virtualCamera = std::make_shared<DroppingVirtualCamera>();
    auto frameClock = std::make_unique<ManualFrameClock>();
    auto* frames = frameClock.get();
    double ms = 0;
    {
        AppModel model(AppEnvironment{
            clock, queue, wall, settings, GpuContext::shared(), std::move(frameClock), audio,
            std::make_unique<ManualMixClock>(), AudioMixerEngine::Options{false}, cameras, screens,
            keychain, keys, [] { return nullptr; }, ports});
        model.engine().addSource(still());
        const auto plan = stillPlan();
        model.engine().setProgramPlanProvider([&](double) { return plan; });
        model.replay().waitUntilEncoded();
        ms = msPerTick(clock, [&] {
            frames->tick(clock.now());
            if (auto program = model.engine().programPixelBuffer()) program->waitUntilReady();
        });
        model.replay().waitUntilEncoded();
    }
    std::filesystem::remove_all(data);
    return ms;
}

// The anchor: the same compositor tick with no frame hooks at all.
double bareTick() {
    ManualHostClock clock(1000);
    CompositorEngine engine(GpuContext::shared(), clock, std::make_unique<ManualFrameClock>());
    engine.addSource(still());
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
