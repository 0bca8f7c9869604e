#include "support/BenchAppEnvironment.h"

#include <cstdlib>

#include "audio/MixClock.h"
#include "outputs/FfmpegStreamTransport.h"
#include "outputs/VirtualCameraFrameSink.h"
#include "platform/gpu/GpuContext.h"
#include "platform/hotkeys/GlobalKeyGrabber.h"
#include "render/FrameClock.h"

namespace qm::bench {
namespace {

// Takes each virtual-camera frame as a client would, without a device.
class DroppingVirtualCamera final : public VirtualCameraFrameSink {
  public:
    void send(const PixelBufferRef&, double) override {}
};

// Refuses every grab and reports that there is no display. The press handler is dropped, so no key
// press can ever reach the model.
class NoKeys final : public GlobalKeyGrabber {
  public:
    bool grab(KeyCombination) override { return false; }
    void ungrab(KeyCombination) override {}
    KeyAvailability availability(KeyCombination) override { return KeyAvailability::noDisplay; }
    void setPressHandler(std::function<void(KeyCombination)>) override {}
};

std::filesystem::path privateDataDir() {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/quillmarrow-bench-XXXXXX";
    const std::filesystem::path made = mkdtemp(folder);
    ::setenv("QUILLMARROW_DATA_DIR", made.c_str(), 1);
    ::setenv("QUILLMARROW_MEDIA_DIR", (made / "media").c_str(), 1);
    return made;
}

}  // namespace

// data_ is declared first and so initialised first: the folder exists and both variables are set
// before any other member is constructed.
BenchAppEnvironment::BenchAppEnvironment()
    : data_(privateDataDir()),
      settings_(data_ / "preferences.json"),
      keys_(std::make_unique<NoKeys>()) {}

BenchAppEnvironment::~BenchAppEnvironment() { std::filesystem::remove_all(data_); }

AppEnvironment BenchAppEnvironment::environment(const HostClock& clock, MainQueue& queue,
                                                std::unique_ptr<FrameClock> frameClock) {
    // The transport factory returns null, so this environment supplies no stream transport.
    return make(clock, queue, std::move(frameClock), audio_, std::make_unique<ManualMixClock>(),
                AudioMixerEngine::Options{false}, [] { return nullptr; });
}

AppEnvironment BenchAppEnvironment::liveEnvironment(const HostClock& clock, MainQueue& queue,
                                                    std::unique_ptr<FrameClock> frameClock,
                                                    AudioSystem& audio) {
    // The pool is created once per call and captured by the factory, so all transports from that
    // factory share the same encoders.
    return make(clock, queue, std::move(frameClock), audio, std::make_unique<SteadyMixClock>(),
                AudioMixerEngine::Options{}, [encoders = std::make_shared<StreamEncoderPool>()] {
                    return std::make_unique<FfmpegStreamTransport>(FfmpegStreamTransport::Options{},
                                                                   encoders);
                });
}

AppEnvironment BenchAppEnvironment::make(const HostClock& clock, MainQueue& queue,
                                         std::unique_ptr<FrameClock> frameClock, AudioSystem& audio,
                                         std::unique_ptr<MixClock> mixClock,
                                         AudioMixerEngine::Options mixerOptions,
                                         StreamingEngine::TransportFactory makeTransport) {
    AppPorts ports;
    // The other ports keep their defaults.
    ports.virtualCamera = std::make_shared<DroppingVirtualCamera>();
    return AppEnvironment{clock,
                          queue,
                          wall_,
                          settings_,
                          GpuContext::shared(),
                          std::move(frameClock),
                          audio,
                          std::move(mixClock),
                          mixerOptions,
                          cameras_,
                          screens_,
                          keychain_,
                          *keys_,
                          std::move(makeTransport),
                          std::move(ports)};
}

std::shared_ptr<StaticSource> benchStill() {
    auto picture = PixelBuffer::create(1920, 1080);
    picture->fill(40, 90, 160, 255);
    return std::make_shared<StaticSource>("bench.still", "Bench", picture);
}

}  // namespace qm::bench
