/*
 * Runs the mixer panel against a private PulseAudio server and checks that what is chosen in its
 * menus reaches the server, the engine, the strips and the stored settings. The fixture builds the
 * model on that server and then the panel over the model's engine. Tests reopen a menu through
 * openedMenu before looking up an entry, trigger it, and handle Qt events until the expected state
 * shows up. Commands sent straight to the server through pactl play the part of devices and
 * settings that change outside the studio.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <sstream>

#include "KitApplication.h"
#include "PulseAudioServer.h"
#include "QtEvents.h"
#include "RealClockAppModel.h"
#include "audio/AudioMixerEngine.h"
#include "audio/SystemAudioChannel.h"
#include "ui/kit/ViewSettings.h"
#include "ui/mixer/AudioMixer.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/DisconnectedBadge.h"
#include "ui/mixer/ExcludedAppsMenu.h"
#include "ui/mixer/MixerHeader.h"
#include "ui/mixer/MixerModelActions.h"
#include "ui/mixer/MixerPanelActions.h"

namespace qm {
namespace {

// Upper limit for the waits on the sound server. A wait that succeeds ends as soon as its
// condition holds, so a generous limit slows down only failing runs.
constexpr double kWait = 10.0;

// Compares the shown text exactly and looks only at the menu's own entries, so an entry of a
// submenu has to be searched for in that submenu. Null means the entry is not offered, which some
// tests expect.
QAction* findAction(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

// The panel over the model on a private sound server, where the operator meets the real device
// list, on the real clocks and the Qt main queue.
class MixerPanelOnSoundServer : public testing::Test {
  protected:
    // The application object comes first because Qt allows no widget without one. A failed ASSERT
    // leaves SetUp early, and gtest then skips the test body, so tests may use `model` and `panel`
    // without checking them. TearDown still runs and copes with the empty pointers.
    void SetUp() override {
        test::kitApplication();
        ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
        ASSERT_TRUE(app.connectSoundServer(server.server()));
        model = &app.build();
        model->refreshDevices();
        // Messages from the actions land in the model's log, where the tests read the last line.
        modelView = std::make_unique<StudioMixerActions>(
            model->audioRouting(), model->devices(),
            [this](const std::string& line) { model->messageLog().append(line); });
        views = std::make_unique<ViewSettings>(app.settings);
        actions =
            std::make_unique<MixerPanelActions>(mixer(), *modelView, *views, app.queue, app.clock);
        panel = std::make_unique<AudioMixer>(mixer(), *modelView, *actions);
        panel->resize(1400, 600);
        panel->show();
    }
    // The panel goes before the actions it was built with. The other members follow in reverse
    // order of declaration.
    void TearDown() override {
        panel.reset();
        actions.reset();
    }
    AudioMixerEngine& mixer() { return model->audioMixer(); }
    // The "Add source" menu as it opens now.
    QMenu& openedMenu() {
        QMenu& menu = panel->header().addSourceMenu();
        // Emitting the signal by hand fills in the entries for the current state without opening a
        // popup.
        emit menu.aboutToShow();
        return menu;
    }
    // Returns the module index that pactl prints, or -1 when it prints nothing. Each '\'' closes
    // the shell quote, adds a literal quote and opens it again, so pactl receives
    // device.description='Desk Mic' with its space intact.
    int loadDeskMic() {
        const std::string output = server.pactl(
            "load-module module-sine-source source_name=deskmic rate=48000 frequency=440 "
            "'source_properties=\"device.description='\\''Desk Mic'\\''\"'");
        return output.empty() ? -1 : std::stoi(output);
    }
    std::string defaultSink() const {
        std::string sink = server.pactl("get-default-sink");
        // pactl ends its answer with a newline, which would break the comparison with a plain
        // name. The cast is needed because std::isspace is undefined for negative char values.
        while (!sink.empty() && std::isspace(static_cast<unsigned char>(sink.back())))
            sink.pop_back();
        return sink;
    }

    // Declared first and so destroyed last, after the app that is connected to it.
    test::PulseAudioServer server;
    test::RealClockAppModel app;
    AppModel* model = nullptr;
    std::unique_ptr<StudioMixerActions> modelView;
    std::unique_ptr<ViewSettings> views;
    std::unique_ptr<MixerPanelActions> actions;
    std::unique_ptr<AudioMixer> panel;
};

TEST_F(MixerPanelOnSoundServer, ACaptureDeviceIsAddedOnceAndFollowsItsModule) {
    const int module = loadDeskMic();
    ASSERT_GE(module, 0);
    model->refreshDevices();
    QAction* item = findAction(openedMenu(), "Desk Mic");
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(
        test::processEventsUntil([&] { return panel->strip("deskmic") != nullptr; }, kWait));
    ChannelStrip* strip = panel->strip("deskmic");
    EXPECT_EQ(strip->nameLabel().text(), "Desk Mic");
    // A strip alone does not prove that sound arrives, so this waits until the module's sine lifts
    // the meter. The meter may have no entry for the channel yet, hence the find.
    EXPECT_TRUE(test::processEventsUntil(
        [&] {
            const auto& inputs = mixer().meters().inputs;
            const auto level = inputs.find("deskmic");
            return level != inputs.end() && level->second > 0.01f;
        },
        kWait));
    const auto channels = mixer().channels().size();
    // Choosing the device again must not add a second channel. There is no event to wait for when
    // nothing should happen, so a fixed stretch of events is handled before counting.
    findAction(openedMenu(), "Desk Mic")->trigger();
    test::processEventsFor(0.2);
    EXPECT_EQ(mixer().channels().size(), channels);

    server.unloadModule(module);
    EXPECT_TRUE(test::processEventsUntil([&] { return strip->badge().isVisible(); }, kWait));
    EXPECT_EQ(panel->strip("deskmic"), strip);  // its fader and routing stay
    // The new module uses the same source_name, and that name is the channel's id, so the existing
    // strip comes back to life.
    ASSERT_GE(loadDeskMic(), 0);
    EXPECT_TRUE(test::processEventsUntil([&] { return !strip->badge().isVisible(); }, kWait));
}

TEST_F(MixerPanelOnSoundServer, DesktopAudioRoutesThroughTheCompanionSinkAndBack) {
    model->audioRouting().installAudioDrivers();
    ASSERT_TRUE(model->audioRouting().audioDriverInstalled());
    model->refreshDevices();
    const std::string before = defaultSink();
    ASSERT_EQ(before, "qm_test_sink");
    QAction* route = findAction(openedMenu(), "Desktop Audio → Mixer");
    ASSERT_NE(route, nullptr);
    route->trigger();
    // Read without handling events first: the default sink has changed by the time trigger()
    // returns.
    EXPECT_EQ(defaultSink(), "QuillmarrowSystem_UID");
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return panel->strip("QuillmarrowSystem_UID.capture") != nullptr; }, kWait));
    QAction* release = findAction(openedMenu(), "Release Desktop Audio (restore output)");
    ASSERT_NE(release, nullptr);
    // The two entries exclude each other: once desktop audio is routed, only the release is
    // offered.
    EXPECT_EQ(findAction(openedMenu(), "Desktop Audio → Mixer"), nullptr);
    findAction(openedMenu(), "Release Desktop Audio (restore output)")->trigger();
    EXPECT_EQ(defaultSink(), "qm_test_sink");
    EXPECT_TRUE(model->messageLog().lines().back().starts_with("Default output restored to "))
        << model->messageLog().lines().back();

    // Switched outside the studio, the entry follows the sound server.
    server.pactl("set-default-sink QuillmarrowSystem_UID");
    EXPECT_NE(findAction(openedMenu(), "Release Desktop Audio (restore output)"), nullptr);
}

TEST_F(MixerPanelOnSoundServer, SystemAudioAndTheAppsItLeavesOut) {
    // An application that is stored as excluded but missing from the list below. It must survive a
    // change to the list, yet stay out of the capture's filter.
    app.settings.setStringArray("Quillmarrow.sysAudioExcludedApps", {"org.example.gone"});
    app.screens.content.applications = {CaptureApplication{"org.example.player", "Player", 42},
                                        CaptureApplication{"org.example.chat", "Chat", 43}};
    model->devices().refreshScreenTargets();
    findAction(openedMenu(), "System Audio (default output)")->trigger();
    EXPECT_EQ(model->messageLog().lines().back(), "System audio needs a display.");
    EXPECT_FALSE(mixer().channelIndex("sysaudio"));
    QMenu* applications = findAction(openedMenu(), "Application Audio")->menu();
    ASSERT_EQ(applications->actions().size(), 2);
    EXPECT_EQ(applications->actions()[0]->text(), "Player");
    EXPECT_EQ(applications->actions()[1]->text(), "Chat");

    app.screens.content.displays = {CaptureDisplay{1, 0, 0, 1920, 1080}};
    model->devices().refreshScreenTargets();
    findAction(openedMenu(), "System Audio (default output)")->trigger();
    findAction(openedMenu(), "System Audio (default output)")->trigger();
    const auto& rows = mixer().channels();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const ChannelInfo& row) { return row.id == "sysaudio"; }),
              1);
    ASSERT_TRUE(
        test::processEventsUntil([&] { return panel->strip("sysaudio") != nullptr; }, kWait));

    // The strip's "Excluded apps": check marks from the stored list, a click stores and
    // restarts the capture without the application.
    const auto excludedMenu = [&] {
        // The outer menu is handed back in a unique_ptr along with the submenu found in it, so
        // callers keep `owner` for as long as they use `excluded`.
        auto* menu = new QMenu;
        panel->strip("sysaudio")->fillContextMenu(*menu);
        auto* excluded =
            qobject_cast<ExcludedAppsMenu*>(findAction(*menu, "Excluded apps")->menu());
        emit excluded->aboutToShow();
        return std::pair{std::unique_ptr<QMenu>(menu), excluded};
    };
    {
        auto [owner, excluded] = excludedMenu();
        QAction* player = findAction(*excluded, "Player");
        ASSERT_NE(player, nullptr);
        EXPECT_FALSE(player->data().toBool());
        player->trigger();
    }
    const auto stored = app.settings.stringArrayValue("Quillmarrow.sysAudioExcludedApps");
    ASSERT_TRUE(stored);
    EXPECT_NE(std::find(stored->begin(), stored->end(), "org.example.player"), stored->end());
    EXPECT_NE(std::find(stored->begin(), stored->end(), "org.example.gone"), stored->end());
    auto [owner, excluded] = excludedMenu();
    EXPECT_TRUE(findAction(*excluded, "Player")->data().toBool());
    EXPECT_FALSE(findAction(*excluded, "Chat")->data().toBool());
    const auto* channel = dynamic_cast<SystemAudioChannel*>(mixer().channel("sysaudio"));
    ASSERT_NE(channel, nullptr);
    // Two ids are stored, but only Player is among the current applications, so the filter holds
    // just its process 42.
    ASSERT_EQ(channel->filter().excluded.size(), 1u);
    EXPECT_EQ(channel->filter().excluded[0].processID, 42);
}

}  // namespace
}  // namespace qm
