#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../audio/FakeAudioSystem.h"
#include "../sources/FakeScreenCaptureBackend.h"
#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "app/AudioRouting.h"
#include "app/DeviceCatalog.h"
#include "audio/AudioMixerEngine.h"
#include "audio/MixClock.h"
#include "base/Settings.h"
#include "platform/capture/FakeVideoCaptureBackend.h"

namespace qm::test {

// The audio routing alone, over a mixer and a device catalog on manual clocks, the fake sound
// server or `audioSystem` when set, and fakes for the cameras and screens. Build with `build()`.
class AudioRoutingFixture {
  public:
    ~AudioRoutingFixture() {
        routing.reset();
        devices.reset();
        mixer.reset();
    }

    AudioRouting& build(AudioRouting::Saved saved = {}) {
        AudioSystem& system = audioSystem ? *audioSystem : audio;
        mixer = std::make_unique<AudioMixerEngine>(system, settings, queue, clock,
                                                   std::make_unique<ManualMixClock>(),
                                                   AudioMixerEngine::Options{false});
        devices = std::make_unique<DeviceCatalog>(
            DeviceCatalog::Ports{system, cameras, screens, queue, nullptr, logLine()},
            DeviceCatalog::AudioFollowers{*mixer, settings,
                                          [this] { routing->checkAudioDriversInstalled(); }});
        routing = std::make_unique<AudioRouting>(
            AudioRouting::Ports{system, settings, *mixer, *devices, logLine(),
                                [this](double delay) { refreshDelays.push_back(delay); }},
            std::move(saved));
        return *routing;
    }

    ScopedDataDir data;
    ManualHostClock clock{1000};
    LockedManualMainQueue queue{clock};
    Settings settings{data.path() / "preferences.json"};
    FakeAudioSystem audio;
    AudioSystem* audioSystem = nullptr;  // in place of `audio` when set
    FakeVideoCaptureBackend cameras;
    FakeScreenCaptureBackend screens;
    std::vector<std::string> log;
    // The delays of the device refreshes asked for.
    std::vector<double> refreshDelays;
    std::unique_ptr<AudioMixerEngine> mixer;
    std::unique_ptr<DeviceCatalog> devices;
    std::unique_ptr<AudioRouting> routing;

  private:
    std::function<void(const std::string&)> logLine() {
        return [this](const std::string& line) { log.push_back(line); };
    }
};

}  // namespace qm::test
