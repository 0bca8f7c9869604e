#pragma once

#include <filesystem>
#include <memory>

#include "app/AppEnvironment.h"
#include "audio/FakeAudioSystem.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "scene/StaticSource.h"
#include "sources/FakeScreenCaptureBackend.h"

namespace qm::bench {

// What a benchmark hands a whole application model: a private data folder with the settings in
// it, removed again at the end, and stand-ins for the devices, the keychain, the hot keys and the
// virtual camera. Outlives the model it serves.
class BenchAppEnvironment {
  public:
    BenchAppEnvironment();
    ~BenchAppEnvironment();
    BenchAppEnvironment(const BenchAppEnvironment&) = delete;
    BenchAppEnvironment& operator=(const BenchAppEnvironment&) = delete;

    Settings& settings() { return settings_; }
    InMemoryKeychain& keychain() { return keychain_; }
    AppEnvironment environment(const HostClock& clock, MainQueue& queue,
                               std::unique_ptr<FrameClock> frameClock);
    // As the program runs: the given sound system, the real mix clock and RTMP streaming.
    AppEnvironment liveEnvironment(const HostClock& clock, MainQueue& queue,
                                   std::unique_ptr<FrameClock> frameClock, AudioSystem& audio);

  private:
    AppEnvironment make(const HostClock& clock, MainQueue& queue,
                        std::unique_ptr<FrameClock> frameClock, AudioSystem& audio,
                        std::unique_ptr<MixClock> mixClock, AudioMixerEngine::Options mixerOptions,
                        StreamingEngine::TransportFactory makeTransport);

    std::filesystem::path data_;
    SystemWallClock wall_;
    Settings settings_;
    test::FakeAudioSystem audio_;
    FakeVideoCaptureBackend cameras_;
    test::FakeScreenCaptureBackend screens_;
    InMemoryKeychain keychain_;
    std::unique_ptr<GlobalKeyGrabber> keys_;
};

// A 1080p still of one colour with the id "bench.still".
std::shared_ptr<StaticSource> benchStill();

}  // namespace qm::bench
