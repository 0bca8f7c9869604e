/*
 * Runs the model against a real sound server started for the test, and covers the companion
 * devices, the default output, device changes, server restarts and the capture of other programs.
 * The tests change the server through pactl or child programs, then read the result from pactl,
 * the message log and the mixer. The `ModelOnSoundServer` tests move a manual clock and run the
 * queue by hand, so delayed work waits until they do; the `RealClock` tests process Qt events in
 * real time instead. The audio system and the saved settings a start should find are set before
 * the model is built.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "../audio/AudioTestSignals.h"
#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "PulseAudioServer.h"
#include "QtEvents.h"
#include "RealClockAppModel.h"
#include "WaitUntil.h"
#include "audio/SystemAudioChannel.h"
#include "platform/audio/PulseAudioSystem.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::AppModelFixture;

// Counts occurrences, not lines: a needle found twice in one line counts twice. The search moves
// on by one character, so overlapping hits count too ("aa" is in "aaa" twice).
std::size_t countLines(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// The model over a private sound server; everything else as in the unit tests.
class ModelOnSoundServer : public testing::Test {
  protected:
    // A failed assertion in here keeps the test body from running, so the bodies can rely on a
    // live server and a connected system.
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
        auto connected = PulseAudioSystem::connect(server.server(), f.clock);
        ASSERT_TRUE(connected) << connected.error().message();
        system = std::move(*connected);
        // A plain pointer; `system` keeps the ownership. It has to be set before a test builds the
        // model.
        f.audioSystem = system.get();
    }
    // Members are destroyed in reverse order, so `system` goes before `f`. Without this reset the
    // model in `f` would outlive the audio system it uses.
    void TearDown() override { f.model.reset(); }

    // Runs the main queue while the manual clock moves on, until `done` or 5 s of real time.
    bool pumpUntil(const std::function<bool()>& done) {
        return test::waitUntil(
            [&] {
                // The server is another process and needs real time, while delayed work needs the
                // manual clock. Each poll gives both a turn; work that the 0.05 s step makes due
                // runs at the next poll.
                f.queue.runDue();
                f.clock.advance(0.05);
                return done();
            },
            5s);
    }
    std::size_t modulesNamed(const std::string& name) const {
        return countLines(server.pactl("list short modules"), name);
    }
    // Uses the log as the counter and counts from the model's start, so callers compare with an
    // earlier value.
    std::size_t refreshes() const {
        const auto& log = f.model->messageLog().lines();
        return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [](const auto& l) {
            return l.starts_with("Screen targets: ");
        }));
    }

    test::PulseAudioServer server;
    AppModelFixture f;
    std::unique_ptr<PulseAudioSystem> system;
};

TEST_F(ModelOnSoundServer, CompanionDevicesInstallOnceAndUninstall) {
    auto& model = f.build();
    model.audioRouting().installAudioDrivers();
    EXPECT_EQ(model.messageLog().lines().back(), "Quillmarrow Audio install complete.");
    EXPECT_TRUE(model.audioRouting().audioDriverInstalled());
    // Two of three: the System device went away.
    std::istringstream modules(server.pactl("list short modules"));
    // Walks a listing taken beforehand, so unloading does not disturb the loop. A line begins with
    // the module's index, where `stoi` stops at the tab; any module that names the device goes,
    // whether sink or source.
    for (std::string line; std::getline(modules, line);) {
        if (line.find("QuillmarrowSystem_UID") != std::string::npos)
            server.unloadModule(std::stoi(line));
    }
    // The installed state is renewed by this check, and one device out of three gone is enough to
    // make it false.
    model.audioRouting().checkAudioDriversInstalled();
    EXPECT_FALSE(model.audioRouting().audioDriverInstalled());
    // Lets the refreshes that the first install scheduled run now, so that `before` already
    // includes them and the later counts belong to the second install alone.
    f.clock.advance(4.0);
    f.queue.runDue();
    const auto before = refreshes();

    model.audioRouting().installAudioDrivers();
    EXPECT_TRUE(model.audioRouting().audioDriverInstalled());
    // 3 companion sinks + 1 = 4. Had the second install loaded the two remaining devices again,
    // there would be 6.
    EXPECT_EQ(modulesNamed("module-null-sink"), 4u);  // ours and the server's own sink
    EXPECT_EQ(modulesNamed("module-remap-source"), 3u);
    const auto sinks = server.pactl("list sinks");
    const auto sources = server.pactl("list short sources");
    for (const std::string device : {"Mic", "Speaker", "System"}) {
        SCOPED_TRACE(device);
        const std::string uid = "Quillmarrow" + device + "_UID";
        // The tab ends the name column, so a longer name that merely begins with the uid is not
        // counted.
        EXPECT_EQ(countLines(server.pactl("list short sinks"), uid + "\t"), 1u);
        EXPECT_EQ(countLines(sources, uid + ".capture\t"), 1u);
        EXPECT_EQ(countLines(sinks, "Description: Quillmarrow " + device + "\n"), 1u);
    }
    EXPECT_EQ(countLines(sinks, "float32le 2ch 48000Hz"), 3u);

    // The two refreshes follow on the main queue.
    EXPECT_EQ(refreshes(), before);
    // The refreshes are due 2 s and 4 s after the install: the first step gives before + 1, the
    // second before + 2. The input list is read after them because they bring in the new device.
    f.clock.advance(2.0);
    f.queue.runDue();
    EXPECT_EQ(refreshes(), before + 1);
    f.clock.advance(2.0);
    f.queue.runDue();
    EXPECT_EQ(refreshes(), before + 2);
    const auto& inputs = model.devices().availableAudioInputs();
    EXPECT_TRUE(std::any_of(inputs.begin(), inputs.end(), [](const AudioInputDevice& input) {
        return input.id == "QuillmarrowSystem_UID.capture" && input.name == "Quillmarrow System";
    }));

    // With the three devices present, an install must load nothing.
    model.audioRouting().installAudioDrivers();
    EXPECT_EQ(modulesNamed("module-null-sink"), 4u);
    EXPECT_EQ(modulesNamed("module-remap-source"), 3u);

    model.audioRouting().uninstallAudioDrivers();
    EXPECT_EQ(model.messageLog().lines().back(), "Quillmarrow Audio uninstall complete.");
    EXPECT_FALSE(model.audioRouting().audioDriverInstalled());
    // What is left is the server's own sink: uninstalling may remove only the companion devices.
    EXPECT_EQ(modulesNamed("module-null-sink"), 1u);
    EXPECT_EQ(modulesNamed("module-remap-source"), 0u);
    EXPECT_EQ(countLines(server.pactl("list short sinks"), "Quillmarrow"), 0u);
}

TEST_F(ModelOnSoundServer, RoutingMakesTheSystemDeviceTheDefaultAndRestoringPutsTheOldOneBack) {
    auto& model = f.build();
    // Without the device, routing only logs a hint.
    model.audioRouting().routeMacAudioIntoMixer();
    EXPECT_EQ(model.messageLog().lines().back(),
              "“Quillmarrow System” device not found — click Install / Update Audio Drivers on the "
              "Status tab first.");

    ASSERT_GE(server.loadNullSink("qm_speakers", "DeskSpeakers"), 0);
    server.pactl("set-default-sink qm_speakers");
    model.audioRouting().installAudioDrivers();
    // The manual clock stands still here, so the install's delayed refreshes do not run; the
    // device lists are renewed by hand before routing.
    model.refreshDevices();
    model.audioRouting().routeMacAudioIntoMixer();
    EXPECT_EQ(model.messageLog().lines().back(),
              "Desktop audio now routes into the mixer (default output → Quillmarrow System).");
    EXPECT_EQ(server.pactl("get-default-sink"), "QuillmarrowSystem_UID\n");
    // The former default is written to the settings, not just kept in the model, so a later start
    // can still find it.
    EXPECT_EQ(f.settings.stringValue("Quillmarrow.prevDefaultOutputUID"), "qm_speakers");
    // Routing also opens the device's capture side as a mixer channel; what programs play into the
    // sink reaches the mix through it.
    EXPECT_TRUE(model.audioMixer().channel("QuillmarrowSystem_UID.capture"));
    EXPECT_TRUE(model.audioRouting().isSystemDeviceDefaultOutput());

    // The default is now the companion device itself. Remembering that one would leave nothing to
    // go back to.
    model.audioRouting().routeMacAudioIntoMixer();  // the first remembered device stays
    EXPECT_EQ(f.settings.stringValue("Quillmarrow.prevDefaultOutputUID"), "qm_speakers");

    model.audioRouting().restoreDefaultOutput();
    EXPECT_EQ(model.messageLog().lines().back(), "Default output restored to DeskSpeakers.");
    EXPECT_EQ(server.pactl("get-default-sink"), "qm_speakers\n");
    const auto logged = model.messageLog().lines().size();
    model.audioRouting().restoreDefaultOutput();  // another device is the default: nothing happens
    EXPECT_EQ(model.messageLog().lines().size(), logged);

    const int other = server.loadNullSink("qm_headset", "Headset");
    ASSERT_GE(other, 0);
    server.pactl("set-default-sink qm_headset");
    model.audioRouting().routeMacAudioIntoMixer();
    // The remembered output disappears while routed. Restoring by hand then only logs and leaves
    // the default alone, whereas a start falls back to another output, as the next test shows.
    server.unloadModule(other);
    model.audioRouting().restoreDefaultOutput();
    EXPECT_EQ(model.messageLog().lines().back(),
              "Previous output device not available — pick one in the sound settings.");
    EXPECT_EQ(server.pactl("get-default-sink"), "QuillmarrowSystem_UID\n");
}

// Other programs play into the default output: a companion device left there by a studio that
// quit or was killed while routed makes them silent.
TEST_F(ModelOnSoundServer, TheDefaultOutputIsPutBackAtQuitAndAtTheStartAfterAKill) {
    ASSERT_GE(server.loadNullSink("qm_speakers", "DeskSpeakers"), 0);
    server.pactl("set-default-sink qm_speakers");
    auto& model = f.build();
    model.audioRouting().installAudioDrivers();
    model.refreshDevices();
    model.audioRouting().routeMacAudioIntoMixer();
    ASSERT_EQ(server.pactl("get-default-sink"), "QuillmarrowSystem_UID\n");
    // Raises the signal by name without ending the application. The direct call runs directly
    // connected handlers before it returns, so the default can be read at once.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_EQ(server.pactl("get-default-sink"), "qm_speakers\n");
    EXPECT_EQ(model.messageLog().lines().back(), "Default output restored to DeskSpeakers.");

    // One start after a kill: `leftDefault` is the default output it finds, `remembered` the saved
    // uid, and `restored` the default expected once the model is built.
    struct Case {
        std::string what;
        std::string leftDefault;
        std::string remembered;
        std::string restored;
    };
    // The remembered uid counts only if the default is a companion device. In the second case
    // "qm_unplugged" does not exist, so "qm_test_sink", there before "qm_speakers" was loaded, is
    // taken. In the last case the user's own choice stays although a uid is saved.
    const std::vector<Case> cases = {
        {"the remembered device", "QuillmarrowSystem_UID", "qm_speakers", "qm_speakers"},
        {"the first other output when it is gone", "QuillmarrowSystem_UID", "qm_unplugged",
         "qm_test_sink"},
        {"from any companion device", "QuillmarrowSpeaker_UID", "qm_speakers", "qm_speakers"},
        {"another device stays", "qm_test_sink", "qm_speakers", "qm_test_sink"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.model.reset();  // as a kill would end it: nothing is put back
        // The companion devices are modules of the server, so they outlive the model and can still
        // be made the default here.
        server.pactl("set-default-sink " + c.leftDefault);
        f.settings.setString("Quillmarrow.prevDefaultOutputUID", c.remembered);
        // The build itself must repair the default: neither the queue nor the clock is moved
        // before the check.
        auto& started = f.build();
        EXPECT_EQ(server.pactl("get-default-sink"), c.restored + "\n");
        const auto& log = started.messageLog().lines();
        const bool logged = std::any_of(log.begin(), log.end(), [](const std::string& line) {
            return line.starts_with("Default output restored to ");
        });
        // A line is expected exactly when the default changed. In the last case both names are
        // "qm_test_sink", so the log must stay silent about it.
        EXPECT_EQ(logged, c.leftDefault != c.restored);
    }
}

TEST_F(ModelOnSoundServer, TheDeviceListenerRefreshesTheListsAndBringsASavedInputBack) {
    // Saved, but not there yet: until the device appears, the mixer has no channel for it.
    f.settings.setStringArray("Quillmarrow.audioInputIDs", {"qm_sine"});
    auto& model = f.build();
    model.refreshDevices();
    EXPECT_FALSE(model.audioMixer().channel("qm_sine"));

    // pactl prints the index of the loaded module, which is needed further down to unload it.
    const auto sine = server.pactl("load-module module-sine-source source_name=qm_sine");
    ASSERT_FALSE(sine.empty());
    ASSERT_GE(server.loadNullSink("qm_late"), 0);
    // No refresh is called here, so only the server's events can bring in the input and the new
    // output.
    ASSERT_TRUE(pumpUntil([&] {
        const auto& outputs = model.devices().audioOutputDevices();
        return model.audioMixer().channel("qm_sine") &&
               std::any_of(outputs.begin(), outputs.end(),
                           [](const AudioOutputDevice& d) { return d.uid == "qm_late"; });
    }));
    EXPECT_FALSE(model.audioMixer().offlineChannels().count("qm_sine"));

    // The device goes away while in use; its channel must then be listed as offline.
    server.unloadModule(std::stoi(sine));
    EXPECT_TRUE(pumpUntil([&] { return model.audioMixer().offlineChannels().count("qm_sine"); }));
}

// A stream starting or stopping on a device (the mixer's own too) changes the device's state,
// which the server reports: the mixer is rebuilt only for a change of the device lists, or each
// rebuild's new streams would call for the next one and restart every capture without end.
TEST_F(ModelOnSoundServer, StreamsComingAndGoingOnADeviceRebuildNothing) {
    auto& model = f.build();
    model.refreshDevices();
    auto& mixer = model.audioMixer();
    // Playing on the device gives it a stream of the mixer's own, besides the player's below.
    mixer.setProgramOutput(mixer.deviceWithUID("qm_test_sink"));
    ASSERT_TRUE(mixer.isPlayingOnDevice());
    // The condition is never true, so this runs the queue for the whole span; the timeout is the
    // intended end and its result is dropped.
    const auto pumpFor = [&](std::chrono::milliseconds span) {
        (void)test::waitUntil(
            [&] {
                f.queue.runDue();
                f.clock.advance(0.05);
                return false;
            },
            span);
    };
    pumpFor(1500ms);  // the start's own events settle
    const int rebuilds = mixer.rebuildCount();
    {
        // The inner block limits the player's life, so its stream starts in one waiting span and
        // stops before the next.
        test::ChildProgram player({"pacat", "--playback", "--device=qm_test_sink", "/dev/zero"},
                                  {"PULSE_SERVER=" + server.server()});
        ASSERT_TRUE(player.started());
        pumpFor(1500ms);
    }
    pumpFor(1500ms);
    EXPECT_EQ(mixer.rebuildCount(), rebuilds);
}

// As in the studio: the server's events reach the model through the Qt main queue on the real
// clock, and the refreshes after an install run 2 s and 4 s later.
TEST(ModelOnSoundServerRealClock, TheListenerAndTheDelayedRefreshesRunOnTheQtMainQueue) {
    test::ensureCoreApplication();
    test::PulseAudioServer server;
    ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
    test::RealClockAppModel app;
    app.settings.setStringArray("Quillmarrow.audioInputIDs", {"qm_sine"});
    ASSERT_TRUE(app.connectSoundServer(server.server()));
    AppModel* model = &app.build();

    // Loaded after the build and without a refresh by hand: the channel can appear only through
    // the server's event.
    ASSERT_FALSE(server.pactl("load-module module-sine-source source_name=qm_sine").empty());
    EXPECT_TRUE(
        test::processEventsUntil([&] { return model->audioMixer().channel("qm_sine"); }, 10));

    model->audioRouting().installAudioDrivers();
    const auto refreshes = [&] {
        const auto& log = model->messageLog().lines();
        return std::count_if(log.begin(), log.end(),
                             [](const auto& line) { return line.starts_with("Screen targets: "); });
    };
    // Counted from the start of the model. The later refresh comes after 4 s of real time, so 15 s
    // leave room for a slow machine.
    EXPECT_TRUE(test::processEventsUntil([&] { return refreshes() == 2; }, 15));
    EXPECT_TRUE(model->audioRouting().audioDriverInstalled());
}

// The studio starts without a sound server, says so and mixes on its internal clock; when the
// server answers, the saved program output is taken up again.
TEST(ModelOnSoundServerRealClock, StartsWithoutASoundServerAndConnectsWhenItAnswers) {
    test::ensureCoreApplication();
    test::PulseAudioServer server;
    ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
    // Started and then killed, which gives an address where nothing answers now but the same
    // server can come back.
    server.kill();
    test::RealClockAppModel app;
    app.settings.setString("Quillmarrow.programOutputUID", "qm_test_sink");
    // `connect()` returns an error if it fails, as the other tests check; `open()` hands over an
    // audio system even though the server is down.
    app.audioSystem = PulseAudioSystem::open(server.server(), app.clock);
    AppModel& model = app.build();
    model.refreshDevices();
    auto& mixer = model.audioMixer();
    EXPECT_FALSE(mixer.soundServerReachable());
    EXPECT_TRUE(mixer.isRunningOnInternalClock());
    const auto logged = [&](const std::string& start) {
        const auto& log = model.messageLog().lines();
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.starts_with(start); });
    };
    EXPECT_TRUE(logged("Cannot reach the sound server"));
    // Atomic, because the sink may be called on a different thread from the one that polls the
    // count.
    std::atomic<int> blocks{0};
    mixer.sinks().setReplayAudioSink([&blocks](const PcmBuffer&, double) { ++blocks; });
    // More than ten blocks show that the mix keeps running without a device to pace it.
    EXPECT_TRUE(test::processEventsUntil([&] { return blocks > 10; }, 10));

    ASSERT_TRUE(server.restart());
    // Neither a refresh nor a new choice of output is made here; the model has to reconnect and
    // reopen the saved output itself.
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return mixer.soundServerReachable() && mixer.isPlayingOnDevice(); }, 15));
    EXPECT_TRUE(logged("Sound server connected."));
    ASSERT_TRUE(mixer.programOutput());
    EXPECT_EQ(mixer.programOutput()->uid, "qm_test_sink");
    // The sink refers to `blocks`, which is destroyed before `app`; left in place, it could be
    // called with a dead counter.
    mixer.sinks().setReplayAudioSink({});
}

// A kill of the sound server ends every capture; when it is back, the microphone reopens and its
// tone reaches the program again.
TEST(ModelOnSoundServerRealClock, AMicrophoneReopensAfterTheSoundServerRestarts) {
    test::ensureCoreApplication();
    test::PulseAudioServer server;
    ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
    // Kept as a string because it is needed twice: a killed server loses its loaded modules, and
    // the source must be loaded again after the restart.
    const std::string microphone =
        "load-module module-sine-source source_name=qm_sine rate=48000 frequency=440";
    ASSERT_FALSE(server.pactl(microphone).empty());
    test::RealClockAppModel app;
    app.settings.setStringArray("Quillmarrow.audioInputIDs", {"qm_sine"});
    ASSERT_TRUE(app.connectSoundServer(server.server()));
    AppModel& model = app.build();
    model.refreshDevices();
    auto& mixer = model.audioMixer();
    ASSERT_TRUE(mixer.channel("qm_sine"));
    // Puts the channel on air so that its tone can show on the program meter.
    test::putOnAir(model, "qm_sine");
    const auto toneOnProgram = [&] { return mixer.meters().program > 0.01f; };
    ASSERT_TRUE(test::processEventsUntil(toneOnProgram, 10));

    server.kill();
    // Waits for silence as well as for the offline mark. Otherwise a level left from before the
    // kill could satisfy `toneOnProgram` at the end. Silence is below 0.001 and tone above 0.01,
    // so the two cannot be confused.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return mixer.offlineChannels().count("qm_sine") && mixer.meters().program < 1e-3f; },
        10));
    ASSERT_TRUE(server.restart());
    ASSERT_FALSE(server.pactl(microphone).empty());
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return !mixer.offlineChannels().count("qm_sine") && toneOnProgram(); }, 15));
}

// Two copies of pacat under their own names play a tone each, naming themselves alike otherwise.
TEST_F(ModelOnSoundServer, ApplicationAudioHearsOnlyItsApplicationAndSystemAudioTheOthers) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    // `players` is declared after `dir`, so the processes are released before the directory with
    // their programs and tones.
    struct Player {
        std::string name;
        double frequency;
        std::unique_ptr<test::ChildProgram> process;
    };
    std::vector<Player> players(2);
    players[0].name = "qm-tone-a";
    players[0].frequency = 440;
    players[1].name = "qm-tone-b";
    players[1].frequency = 1000;
    for (auto& player : players) {
        const auto program = dir / player.name;
        // Both copies send the same application id, so the name of the program file is what tells
        // them apart; matching by the id would mix the two tones.
        fs::copy_file("/usr/bin/pacat", program);
        fs::permissions(program, fs::perms::owner_all);
        const auto tone = dir / (player.name + ".raw");
        std::ofstream out(tone, std::ios::binary);
        // 48000 × 30 samples are 30 s of tone, longer than the 5 s and 10 s waits below together,
        // so it does not run out during the measurement.
        for (int i = 0; i < 48000 * 30; ++i) {
            const float sample =
                float(0.3 * std::sin(2 * std::numbers::pi * player.frequency * i / 48000));
            out.write(reinterpret_cast<const char*>(&sample), sizeof sample);
        }
        // Writes out the buffered samples before the player opens the file.
        out.close();
        player.process = std::make_unique<test::ChildProgram>(
            std::vector<std::string>{program.string(), "--playback", "--device=qm_test_sink",
                                     "--rate=48000", "--channels=1", "--format=float32le",
                                     "--property=application.id=com.example.tone", tone.string()},
            std::vector<std::string>{"PULSE_SERVER=" + server.server()});
        ASSERT_TRUE(player.process->started());
    }
    // The same program is picked for the application channel and excluded from system audio, so
    // each channel should hear one tone and miss the other.
    f.settings.setStringArray("Quillmarrow.audioInputIDs", {"sysaudio", "appaudio:qm-tone-a"});
    f.settings.setStringArray("Quillmarrow.sysAudioExcludedApps", {"qm-tone-a"});
    f.settings.setString("Quillmarrow.programOutputUID", "qm_test_sink");
    f.screens.content.displays = {CaptureDisplay{1, 0, 0, 1920, 1080}};
    // Lists the players with the process ids of the running children, to match the streams that
    // the server really has.
    for (const auto& player : players)
        f.screens.content.applications.push_back(
            CaptureApplication{player.name, player.name, player.process->pid()});
    auto& model = f.build();
    model.refreshDevices();
    ASSERT_TRUE(model.audioMixer().programOutput());  // our own program plays there too
    // The cast gives null for an absent channel as well as for one of another type, so the
    // assertion below covers both.
    auto* system = dynamic_cast<SystemAudioChannel*>(model.audioMixer().channel("sysaudio"));
    auto* app = dynamic_cast<SystemAudioChannel*>(model.audioMixer().channel("appaudio:qm-tone-a"));
    ASSERT_TRUE(system && app);
    // Three streams play into the sink: the two players and the mixer's own program. System audio
    // must follow just one, leaving out the excluded player and the program, which would otherwise
    // feed back into itself.
    ASSERT_TRUE(pumpUntil([&] {
        return system->monitoredStreamCount() == 1 && app->monitoredStreamCount() == 1;
    })) << server.pactl("list sink-inputs");

    std::mutex heardLock;
    std::map<std::string, std::vector<float>> heard;  // guarded by heardLock
    for (auto* channel : {system, app}) {
        // `id` is copied into the tap, because the loop variable is gone when blocks arrive. Only
        // the first channel of a block is kept.
        channel->setRecordTap([&, id = channel->id()](const PcmBuffer& block, double) {
            std::lock_guard guard(heardLock);
            auto& samples = heard[id];
            samples.insert(samples.end(), block.floatChannel(0),
                           block.floatChannel(0) + block.frameLength());
        });
    }
    ASSERT_TRUE(test::waitUntil(
        [&] {
            std::lock_guard guard(heardLock);
            // 96000 samples are 2 s at 48 kHz. The lock is needed even for this look, since `[]`
            // inserts an empty entry for a channel not heard yet.
            return heard["sysaudio"].size() > 96000 && heard["appaudio:qm-tone-a"].size() > 96000;
        },
        10s));
    // Removed before the lock is taken for the rest of the test: a tap still running needs that
    // lock to finish, and the taps refer to locals of this test.
    for (auto* channel : {system, app}) channel->setRecordTap({});
    std::lock_guard guard(heardLock);
    // Skip the first half second, in which the monitor streams settle.
    auto settled = [&](const std::string& id) {
        // Relies on the caller holding `heardLock`; locking again here would block. Over 96000
        // samples are stored, so more than 72000 remain after the cut.
        const auto& samples = heard[id];
        return std::vector<float>(samples.begin() + 24000, samples.end());
    };
    const auto appHeard = settled("appaudio:qm-tone-a");
    // The tones are played at 0.3. Above 0.2 counts as heard and below 0.02 as absent, which
    // leaves a factor of ten between them.
    EXPECT_GT(test::toneAmplitude(appHeard, 440), 0.2);
    EXPECT_LT(test::toneAmplitude(appHeard, 1000), 0.02);
    const auto systemHeard = settled("sysaudio");
    EXPECT_GT(test::toneAmplitude(systemHeard, 1000), 0.2);
    EXPECT_LT(test::toneAmplitude(systemHeard, 440), 0.02);
}

}  // namespace
}  // namespace qm
