#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <sstream>

#include "OnboardingFixture.h"
#include "PulseAudioServer.h"
#include "platform/audio/PulseAudioSystem.h"
#include "shell/onboarding/AudioPage.h"
#include "shell/onboarding/StatusChip.h"

namespace qm {
namespace {

// The audio page over a model on a private sound server.
class OnboardingAudioOnSoundServer : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
        auto connected = PulseAudioSystem::connect(server.server(), o.f.clock);
        ASSERT_TRUE(connected) << connected.error().message();
        system = std::move(*connected);
        o.f.audioSystem = system.get();
    }
    void TearDown() override {
        page.reset();
        o.f.model.reset();
    }
    void open() {
        page = std::make_unique<AudioPage>(o.model());
        page->resize(609, 520);
        page->show();
        QCoreApplication::processEvents();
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
    test::OnboardingFixture o;
    std::unique_ptr<AudioPage> page;
};

TEST_F(OnboardingAudioOnSoundServer, InstallAddsTheThreeDevicesOnTheSamePage) {
    open();
    EXPECT_EQ(page->chip()->kind(), StatusChip::Kind::off);
    EXPECT_EQ(page->chip()->text(), "Not installed yet");
    ASSERT_TRUE(page->installButton()->isVisible());
    QTest::mouseClick(page->installButton(), Qt::LeftButton);
    o.settle();
    EXPECT_EQ(companionSinks(), 3u);
    EXPECT_EQ(page->chip()->kind(), StatusChip::Kind::ok);
    EXPECT_EQ(page->chip()->text(), "All three installed");
    EXPECT_FALSE(page->installButton()->isVisible());
}

TEST_F(OnboardingAudioOnSoundServer, OneDeviceLeftOverIsNotInstalledAndInstallMakesThree) {
    o.model().audioRouting().installAudioDrivers();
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
    o.settle();
    EXPECT_EQ(companionSinks(), 3u);
    EXPECT_EQ(page->chip()->text(), "All three installed");
}

}  // namespace
}  // namespace qm
