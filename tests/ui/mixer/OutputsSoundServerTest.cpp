/*
 * Runs the output rows against a private PulseAudio server with two null sinks, checking both the
 * engine's state and the streams that the server reports. A choice in a picker changes the engine
 * at once, while streams and unplugged sinks follow later, so those checks wait with a time limit.
 * Tearing down the model and building it again over the same settings plays the part of an
 * application restart.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "KitApplication.h"
#include "PulseAudioServer.h"
#include "QtEvents.h"
#include "RealClockAppModel.h"
#include "audio/AudioMixerEngine.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/DevicePicker.h"
#include "ui/mixer/DisconnectedBadge.h"
#include "ui/mixer/MonitorRow.h"
#include "ui/mixer/ProgramRow.h"

namespace qm {
namespace {

constexpr const char* headphones = "monitor.headphones";

// The output rows over the model on a private sound server with two extra sinks, on the real
// clocks and the Qt main queue.
class OutputsOnSoundServer : public testing::Test {
  protected:
    void SetUp() override {
        // The Qt application has to exist before any widget or model is made.
        test::kitApplication();
        ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
        // loadNullSink returns the module's number, negative on failure. It is needed later to
        // unload the sink and is not the sink index that pactl lists.
        desk = server.loadNullSink("desk", "Desk Speakers");
        headset = server.loadNullSink("headset", "Headset");
        ASSERT_GE(desk, 0);
        ASSERT_GE(headset, 0);
        build();
    }
    void build() {
        // The connection comes before the model is built, and the device scan after it, so the
        // pickers have sinks to offer.
        ASSERT_TRUE(app.connectSoundServer(server.server()));
        model = &app.build();
        model->refreshDevices();
    }
    void rebuild() {
        // The model goes before the audio system it works on. The settings and the server stay, so
        // what the next model knows of earlier choices comes from there. Rows and references into
        // the old mixer must be gone before this call.
        app.model.reset();
        app.audioSystem.reset();
        build();
    }
    AudioMixerEngine& mixer() { return model->audioMixer(); }
    int entryNamed(const DevicePicker& picker, const QString& name) {
        return picker.findText(name);
    }
    // The sink index of the sink named `name`, or -1.
    int sinkIndex(const std::string& name) const {
        std::istringstream lines(server.pactl("list short sinks"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            int index = -1;
            std::string sink;
            // Reads the first two fields of a line: "3 headset ..." gives index 3 and the name
            // "headset".
            fields >> index >> sink;
            if (sink == name) return index;
        }
        return -1;
    }
    // How many of the server's playback streams play into the sink named `name`.
    int streamsOn(const std::string& name) const {
        const int sink = sinkIndex(name);
        int count = 0;
        std::istringstream lines(server.pactl("list short sink-inputs"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            // A missing sink has index -1, so the starting value of -2 keeps a line without a
            // second field from counting as a match.
            int index = -1, on = -2;
            fields >> index >> on;
            if (on == sink) ++count;
        }
        return count;
    }

    // The server is declared first and so destroyed last, after the model and the audio system
    // that connect to it.
    test::PulseAudioServer server;
    test::RealClockAppModel app;
    // Points into app, which owns the model; build() sets it again after each rebuild.
    AppModel* model = nullptr;
    int desk = -1, headset = -1;
};

TEST_F(OutputsOnSoundServer, PickersListNoDeviceFirstThenTheSinksByName) {
    ProgramRow program(mixer());
    MonitorRow monitor(mixer(), headphones);
    program.setOutputDevices(model->devices().audioOutputDevices());
    monitor.setOutputDevices(model->devices().audioOutputDevices());
    EXPECT_EQ(program.picker().itemText(0), "No on-air output");
    EXPECT_EQ(monitor.picker().itemText(0), "No output");
    // findText gives -1 for a missing name and 0 is the "no output" entry, so a result above 0
    // means a real device entry.
    EXPECT_GT(entryNamed(program.picker(), "Desk Speakers"), 0);
    EXPECT_GT(entryNamed(program.picker(), "Headset"), 0);
    EXPECT_GT(entryNamed(monitor.picker(), "Headset"), 0);
}

TEST_F(OutputsOnSoundServer, TheProgramMovesToTheChosenSinkAndTheChoiceSurvivesARestart) {
    {
        // The inner scope ends the row before rebuild() destroys the mixer it refers to.
        ProgramRow program(mixer());
        program.setOutputDevices(model->devices().audioOutputDevices());
        program.picker().activated(entryNamed(program.picker(), "Headset"));
        // The server moves the stream in its own time, so this waits up to ten seconds and prints
        // the stream list if it fails.
        EXPECT_TRUE(test::processEventsUntil([&] { return streamsOn("headset") == 1; }, 10))
            << server.pactl("list short sink-inputs");
    }
    rebuild();
    ASSERT_TRUE(mixer().programOutput());
    EXPECT_EQ(mixer().programOutput()->uid, "headset");

    {
        ProgramRow program(mixer());
        program.setOutputDevices(model->devices().audioOutputDevices());
        // Clearing the output has to survive a restart too. The saved key is removed, so the
        // second rebuild starts without a program output.
        program.picker().activated(0);
        EXPECT_FALSE(mixer().programOutput());
        EXPECT_TRUE(test::processEventsUntil([&] { return streamsOn("headset") == 0; }, 10));
    }
    rebuild();
    EXPECT_FALSE(mixer().programOutput());
    EXPECT_FALSE(app.settings.contains("Quillmarrow.programOutputUID"));
}

TEST_F(OutputsOnSoundServer, NoOutputClearsTheMonitorsDeviceAndSavedUIDAndRestartsIt) {
    MonitorRow monitor(mixer(), headphones);
    monitor.setOutputDevices(model->devices().audioOutputDevices());
    monitor.picker().activated(entryNamed(monitor.picker(), "Desk Speakers"));
    EXPECT_EQ(mixer().monitorBus(headphones)->savedUID, "desk");
    EXPECT_TRUE(test::processEventsUntil([&] { return streamsOn("desk") == 1; }, 10));

    monitor.picker().activated(0);
    EXPECT_FALSE(mixer().monitorBus(headphones)->device);
    EXPECT_FALSE(mixer().monitorBus(headphones)->savedUID);
    EXPECT_TRUE(test::processEventsUntil([&] { return streamsOn("desk") == 0; }, 10));
    // Gives late engine updates time to reach the row, which must still show "No output"
    // afterwards.
    test::processEventsFor(0.1);
    EXPECT_EQ(monitor.picker().currentIndex(), 0);
}

TEST_F(OutputsOnSoundServer, AnUnloadedMonitorSinkShowsTheBadgeAndNoOutput) {
    MonitorRow monitor(mixer(), headphones);
    // Passes catalogue changes on to the row. With the row as context object the connection ends
    // when the row is destroyed.
    QObject::connect(&model->devices(), &DeviceCatalog::devicesChanged, &monitor,
                     [&] { monitor.setOutputDevices(model->devices().audioOutputDevices()); });
    monitor.setOutputDevices(model->devices().audioOutputDevices());
    monitor.picker().activated(entryNamed(monitor.picker(), "Headset"));
    test::processEventsFor(0.1);
    ASSERT_EQ(monitor.picker().currentText(), "Headset");
    ASSERT_TRUE(monitor.badge().isHidden());

    server.unloadModule(headset);
    EXPECT_TRUE(test::processEventsUntil([&] { return !monitor.badge().isHidden(); }, 10));
    EXPECT_EQ(monitor.headphonesTint(), themeColor(ThemeColor::orange));
    // The badge follows the engine and the picker follows the device list, so each gets its own
    // wait.
    EXPECT_TRUE(test::processEventsUntil([&] { return monitor.picker().currentIndex() == 0; }, 10));
    EXPECT_EQ(mixer().monitorBus(headphones)->savedUID, "headset");  // kept for its return
}

}  // namespace
}  // namespace qm
