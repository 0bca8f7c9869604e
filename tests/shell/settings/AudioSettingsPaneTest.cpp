/*
 * Checks that the audio pane's status line and buttons agree with the modules actually loaded on a
 * real PulseAudio server started for the test. A click on the pane goes through the routing and
 * the audio system to that server, and pactl then counts the modules independently. The server
 * must be running and connected before the routing is built, and the pane comes last.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <sstream>

#include "AudioRoutingFixture.h"
#include "KitApplication.h"
#include "PulseAudioServer.h"
#include "platform/audio/PulseAudioSystem.h"
#include "shell/settings/AudioSettingsPane.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/Theme.h"

namespace qm {
namespace {

// The pane over the audio routing on a private sound server.
class AudioPaneOnSoundServer : public testing::Test {
  protected:
    void SetUp() override {
        test::kitApplication();
        ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
        auto connected = PulseAudioSystem::connect(server.server(), r.clock);
        ASSERT_TRUE(connected) << connected.error().message();
        system = std::move(*connected);
        // The routing takes its audio system from the fixture, so this is set before build().
        r.audioSystem = system.get();
        pane = std::make_unique<AudioSettingsPane>(r.build());
        pane->show();
    }
    void TearDown() override { pane.reset(); }

    void expectNotInstalled() {
        EXPECT_EQ(pane->statusText()->text(), "Not installed");
        EXPECT_EQ(pane->statusDot()->color(), themeColor(ThemeColor::grey));
        EXPECT_EQ(pane->installButton()->text(), "Install");
        EXPECT_FALSE(pane->uninstallButton()->isVisibleTo(pane.get()));
    }
    // The companion modules loaded on the server: null sinks and remapped sources.
    std::size_t companionModules() const {
        // The short listing has one module per line with its arguments, so a sink named
        // QuillmarrowMic_UID is found by its name.
        std::istringstream lines(server.pactl("list short modules"));
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.find("Quillmarrow") != std::string::npos) ++count;
        return count;
    }

    // Declared first and so destroyed last, after the system connected to it.
    test::PulseAudioServer server;
    std::unique_ptr<PulseAudioSystem> system;
    test::AudioRoutingFixture r;
    std::unique_ptr<AudioSettingsPane> pane;
};

TEST_F(AudioPaneOnSoundServer, InstallAndUninstallFollowWhatIsOnTheServer) {
    expectNotInstalled();
    pane->installButton()->click();
    EXPECT_EQ(pane->statusText()->text(), "Quillmarrow Mic + Speaker installed");
    EXPECT_EQ(pane->statusDot()->color(), themeColor(ThemeColor::green));
    EXPECT_EQ(pane->installButton()->text(), "Reinstall");
    EXPECT_TRUE(pane->uninstallButton()->isVisibleTo(pane.get()));
    EXPECT_EQ(companionModules(), 6u);
    pane->uninstallButton()->click();
    expectNotInstalled();
    EXPECT_EQ(companionModules(), 0u);
}

TEST_F(AudioPaneOnSoundServer, OneSinkLoadedByHandReadsNotInstalledAndInstallLeavesSix) {
    // As an earlier install leaves it: the Mic's sink alone.
    ASSERT_FALSE(server
                     .pactl("load-module module-null-sink sink_name=QuillmarrowMic_UID "
                            "sink_properties=device.description=Mic")
                     .empty());
    // Proves that the count sees the module loaded by hand, so the result after installing can be
    // trusted to include it.
    ASSERT_EQ(companionModules(), 1u);
    // The module was loaded without the routing's knowledge, so the check is run by hand. One
    // module of the six still reads as not installed.
    r.routing->checkAudioDriversInstalled();
    expectNotInstalled();
    pane->installButton()->click();
    EXPECT_EQ(pane->installButton()->text(), "Reinstall");
    // Six and not seven: the leftover sink does not end up beside a second copy.
    EXPECT_EQ(companionModules(), 6u);
}

}  // namespace
}  // namespace qm
