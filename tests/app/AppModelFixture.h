#pragma once

#include <QCoreApplication>
#include <memory>

#include "../audio/FakeAudioSystem.h"
#include "../sources/FakeScreenCaptureBackend.h"
#include "AppTestDoubles.h"
#include "GuiApplication.h"
#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "app/AppModel.h"
#include "audio/MixClock.h"
#include "base/ReferenceDate.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "platform/gpu/GpuContext.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/keychain/InMemoryLegacySecretStore.h"
#include "render/FrameClock.h"

namespace qm::test {

// Puts a channel on air alone: off cue and monitor, not following video.
inline void putOnAir(AppModel& model, const std::string& channelID) {
    auto& mixer = model.audioMixer();
    mixer.setAir(true, channelID);
    mixer.setCue(false, channelID);
    mixer.setMonitor(false, channelID);
    mixer.setAfv(false, channelID);
}

// Adds the channel "mic", on air.
inline void addOnAirMic(AppModel& model) {
    model.audioMixer().addSourceChannel("mic", "Mic", "mic", false, std::nullopt);
    putOnAir(model, "mic");
}

// A model over the real engines on manual clocks, a private data folder and fakes for what is
// outside the process. Build with `build()` after adjusting the settings or the ports.
class AppModelFixture {
  public:
    AppModelFixture() {
        ports.virtualCamera = vcam;
        ports.diskSpace = disk;
        ports.presenterBar = bar;
        ports.presenterOverlay = overlay;
        ports.miniMode = mini;
        ports.pointer = pointer;
        ports.networkInterfaces = network;
        ports.legacySecrets = legacySecrets;
        ports.remoteServer = {QHostAddress(QHostAddress::LocalHost), 0, 0};
        // Nothing listens there: a keyed start-up refresh fails on loopback instead of going out.
        const QUrl nowhere(QStringLiteral("http://127.0.0.1:9"));
        ports.aiEndpoints.anthropic = ports.aiEndpoints.gemini = ports.aiEndpoints.elevenlabs =
            nowhere;
    }
    ~AppModelFixture() { model.reset(); }

    AppModel& build() {
        // The model's server threads run Qt event loops, which need an application.
        ensureGuiApplication();
        model = std::make_unique<AppModel>(environment());
        return *model;
    }

    // What `build()` hands the model, for a model made elsewhere (by the shell).
    AppEnvironment environment() {
        auto frameClock = std::make_unique<ManualFrameClock>();
        frames = frameClock.get();
        auto mixClock = std::make_unique<ManualMixClock>();
        mix = mixClock.get();
        return AppEnvironment{clock,
                              queue,
                              wall,
                              settings,
                              GpuContext::shared(),
                              std::move(frameClock),
                              audioSystem ? *audioSystem : audio,
                              std::move(mixClock),
                              AudioMixerEngine::Options{false},
                              cameras,
                              screenBackend ? *screenBackend : screens,
                              keychain,
                              grabber ? *grabber : keys,
                              transports,
                              ports};
    }

    // Uses a fake mixer port for the channel rows, program output and sounds.
    FakeMixerPort& fakeMixer() {
        ports.makeMixerPort = [this](AudioMixerEngine&) { return mixerPort; };
        return *mixerPort;
    }

    void tick() {
        clock.advance(1.0 / 30);
        frames->tick(clock.now());
    }

    // Runs what is due on the main queue, the Qt event loop and the deferred deletions, three
    // turns over, so that changes coalesced into a later turn have run too.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            queue.runDue();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Runs the manual main queue and the Qt event loop until `done`, at most 30 s.
    bool pumpUntil(const std::function<bool()>& done) {
        return waitUntil(
            [&] {
                queue.runDue();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                return done();
            },
            std::chrono::seconds(30));
    }

    ScopedDataDir data;
    ManualHostClock clock{1000};
    LockedManualMainQueue queue{clock};
    ManualWallClock wall{referenceDateNow()};
    Settings settings{data.path() / "preferences.json"};
    FakeAudioSystem audio;
    AudioSystem* audioSystem = nullptr;  // in place of `audio` when set
    FakeVideoCaptureBackend cameras;
    FakeScreenCaptureBackend screens;
    ScreenCaptureBackend* screenBackend = nullptr;  // in place of `screens` when set
    InMemoryKeychain keychain;
    std::shared_ptr<InMemoryLegacySecretStore> legacySecrets =
        std::make_shared<InMemoryLegacySecretStore>();
    FakeKeyGrabber keys;
    GlobalKeyGrabber* grabber = nullptr;  // `keys` when not set
    std::shared_ptr<RecordingVirtualCamera> vcam = std::make_shared<RecordingVirtualCamera>();
    std::shared_ptr<FakeMixerPort> mixerPort = std::make_shared<FakeMixerPort>();
    std::shared_ptr<FakeDiskSpace> disk = std::make_shared<FakeDiskSpace>();
    std::shared_ptr<FakePresenterBar> bar = std::make_shared<FakePresenterBar>();
    std::shared_ptr<FakePresenterOverlay> overlay = std::make_shared<FakePresenterOverlay>();
    std::shared_ptr<FakeMiniMode> mini = std::make_shared<FakeMiniMode>();
    std::shared_ptr<FakePointer> pointer = std::make_shared<FakePointer>();
    std::shared_ptr<FakeNetworkInterfaces> network = std::make_shared<FakeNetworkInterfaces>();
    AppPorts ports;
    StreamingEngine::TransportFactory transports = [] { return nullptr; };
    ManualFrameClock* frames = nullptr;
    ManualMixClock* mix = nullptr;
    std::unique_ptr<AppModel> model;
};

}  // namespace qm::test
