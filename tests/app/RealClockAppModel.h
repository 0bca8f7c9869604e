#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../audio/FakeAudioSystem.h"
#include "../sources/FakeScreenCaptureBackend.h"
#include "AppTestDoubles.h"
#include "TempDir.h"
#include "app/AppModel.h"
#include "audio/MixClock.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "platform/audio/PulseAudioSystem.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "platform/gpu/GpuContext.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "render/FrameClock.h"

namespace qm::test {

// The model on the real clocks, the real frame clock and the Qt main queue: its frames, audio
// and timers run as in the studio. Fakes for what is outside the process; adjust the settings,
// the audio system or the transports before `build()`.
struct RealClockAppModel {
    RealClockAppModel() {
        ports.virtualCamera = vcam;
        ports.diskSpace = disk;
    }
    ~RealClockAppModel() { model.reset(); }

    // Plays and captures through the sound server at `address` in place of the fake.
    testing::AssertionResult connectSoundServer(const std::string& address) {
        auto connected = PulseAudioSystem::connect(address, clock);
        if (!connected) return testing::AssertionFailure() << connected.error().message();
        audioSystem = std::move(*connected);
        return testing::AssertionSuccess();
    }

    AppModel& build() {
        model = std::make_unique<AppModel>(environment());
        return *model;
    }

    // What `build()` hands the model, for a model made elsewhere (by the shell).
    AppEnvironment environment() {
        return AppEnvironment{clock,
                              queue,
                              wall,
                              settings,
                              GpuContext::shared(),
                              std::make_unique<ThreadFrameClock>(clock, 30),
                              audioSystem ? *audioSystem : audio,
                              std::make_unique<SteadyMixClock>(),
                              AudioMixerEngine::Options{},
                              cameras,
                              screens,
                              keychain,
                              keys,
                              transports,
                              ports};
    }

    ScopedDataDir data;
    SteadyHostClock clock;
    QtMainQueue queue;
    SystemWallClock wall;
    Settings settings{data.path() / "preferences.json"};
    FakeAudioSystem audio;
    // In place of `audio` when set. Made after the clock it reads, destroyed after the model.
    std::unique_ptr<AudioSystem> audioSystem;
    FakeVideoCaptureBackend cameras;
    FakeScreenCaptureBackend screens;
    InMemoryKeychain keychain;
    FakeKeyGrabber keys;
    std::shared_ptr<RecordingVirtualCamera> vcam = std::make_shared<RecordingVirtualCamera>();
    std::shared_ptr<FakeDiskSpace> disk = std::make_shared<FakeDiskSpace>();
    AppPorts ports;
    StreamingEngine::TransportFactory transports = [] { return nullptr; };
    std::unique_ptr<AppModel> model;
};

}  // namespace qm::test
