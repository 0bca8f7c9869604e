#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <sstream>

#include "AudioRoutingFixture.h"
#include "KitApplication.h"
#include "PulseAudioServer.h"
#include "platform/audio/PulseAudioSystem.h"
#include "shell/onboarding/AudioPage.h"
#include "shell/onboarding/StatusChip.h"

namespace qm {
namespace {

// The audio page over the audio routing on a private sound server.
class OnboardingAudioOnSoundServer : public testing::Test {
  protected:
    void SetUp() override {
        test::kitApplication();
        ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
        auto connected = PulseAudioSystem::connect(server.server(), r.clock);
        ASSERT_TRUE(connected) << connected.error().message();
        system = std::move(*connected);
        r.audioSystem = system.get();
        r.build();
    }
    void TearDown() override { page.reset(); }
    void open() {
        page = std::make_unique<AudioPage>(*r.routing);
        page->resize(609, 520);
        page->show();
        QCoreApplication::processEvents();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            r.queue.runDue();
            QCoreApplication::processEvents();
        }
    }
    std::size_t companionSinks() const {
        std::istringstream lines(server.pactl("list short sinks"));
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.find("Quillmarrow") != std::string::npos) ++count;
        return count;
    }

    test::PulseAudioServer server;
    std::unique_ptr<PulseAudioSystem> system;
    test::AudioRoutingFixture r;
    std::unique_ptr<AudioPage> page;
};

TEST_F(OnboardingAudioOnSoundServer, InstallAddsTheThreeDevicesOnTheSamePage) {
    open();
    EXPECT_EQ(page->chip()->kind(), StatusChip::Kind::off);
    EXPECT_EQ(page->chip()->text(), "Not installed yet");
    ASSERT_TRUE(page->installButton()->isVisible());
    QTest::mouseClick(page->installButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(companionSinks(), 3u);
    EXPECT_EQ(page->chip()->kind(), StatusChip::Kind::ok);
    EXPECT_EQ(page->chip()->text(), "All three installed");
    EXPECT_FALSE(page->installButton()->isVisible());
}

TEST_F(OnboardingAudioOnSoundServer, OneDeviceLeftOverIsNotInstalledAndInstallMakesThree) {
    r.routing->installAudioDrivers();
    // Two of the three taken off the server by hand.
    std::istringstream modules(server.pactl("list short modules"));
    for (std::string line; std::getline(modules, line);)
        if (line.find("QuillmarrowSpeaker_UID") != std::string::npos ||
            line.find("QuillmarrowSystem_UID") != std::string::npos)
            server.pactl("unload-module " + line.substr(0, line.find('\t')));
    ASSERT_EQ(companionSinks(), 1u);
    open();
    EXPECT_EQ(page->chip()->text(), "Not installed yet");
    QTest::mouseClick(page->installButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(companionSinks(), 3u);
    EXPECT_EQ(page->chip()->text(), "All three installed");
}

}  // namespace
}  // namespace qm
