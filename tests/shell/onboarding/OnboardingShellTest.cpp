#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <sstream>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "PulseAudioServer.h"
#include "app/ModelSettings.h"
#include "platform/audio/PulseAudioSystem.h"
#include "render/CompositorEngine.h"
#include "shell/QuillmarrowApp.h"
#include "shell/ViewSlots.h"
#include "shell/onboarding/AudioPage.h"
#include "shell/onboarding/CanvasPage.h"
#include "shell/onboarding/ObButtons.h"
#include "shell/onboarding/ObCard.h"
#include "shell/onboarding/OnboardingView.h"
#include "shell/onboarding/SourcePage.h"
#include "shell/onboarding/StudioOnboardingPages.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

// The studio as the shell starts it, on a private sound server, with the guide in its slot.
class OnboardingThroughTheShell : public testing::Test {
  protected:
    void SetUp() override {
        test::kitApplication();
        ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
        auto connected = PulseAudioSystem::connect(server.server(), f.clock);
        ASSERT_TRUE(connected) << connected.error().message();
        system = std::move(*connected);
        f.audioSystem = system.get();
    }

    std::unique_ptr<QuillmarrowApp> launch() {
        ViewSlots views = placeholderSlots();
        views.onboardingView = [this](AppModel& model) -> QWidget* {
            return new OnboardingView(model.settings(), f.settings,
                                      studioOnboardingPages(model, {}, f.queue),
                                      OnboardingView::Options{0, false});
        };
        auto app = std::make_unique<QuillmarrowApp>(f.environment(), std::move(views));
        settle();
        return app;
    }
    void settle() { f.settle(); }
    std::size_t companionSinks() const {
        std::istringstream lines(server.pactl("list short sinks"));
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.find("Quillmarrow") != std::string::npos) ++count;
        return count;
    }

    test::PulseAudioServer server;
    std::unique_ptr<PulseAudioSystem> system;
    test::AppModelFixture f;
};

TEST_F(OnboardingThroughTheShell, AFirstRunSetsUpTheStudioAndTheNextStartOpensNoGuide) {
    f.cameras.addCamera("usb-1", "Desk Camera", {});
    {
        auto app = launch();
        auto* guide = app->mainWindow()->findChild<OnboardingView*>();
        ASSERT_TRUE(guide);
        guide->goTo(OnboardingStep::canvas);
        auto* canvas = dynamic_cast<CanvasPage*>(guide->page());
        ASSERT_TRUE(canvas);
        QTest::mouseClick(canvas->card(CanvasSize::qhd1440), Qt::LeftButton);
        guide->goTo(OnboardingStep::audio);
        auto* audio = dynamic_cast<AudioPage*>(guide->page());
        ASSERT_TRUE(audio);
        QTest::mouseClick(audio->installButton(), Qt::LeftButton);
        guide->goTo(OnboardingStep::source);
        auto* source = dynamic_cast<SourcePage*>(guide->page());
        ASSERT_TRUE(source);
        if (!source->addButton(0)) {
            QTest::mouseClick(source->rescanButton(), Qt::LeftButton);
            settle();
        }
        ASSERT_TRUE(source->addButton(0));
        QTest::mouseClick(source->addButton(0), Qt::LeftButton);
        QTest::mouseClick(guide->primaryButton(), Qt::LeftButton);
        settle();

        AppModel& model = app->model();
        EXPECT_FALSE(model.settings().showOnboarding());
        EXPECT_FALSE(app->mainWindow()->findChild<OnboardingView*>());
        EXPECT_EQ(model.engine().canvasSize(), std::make_pair(2560, 1440));
        EXPECT_EQ(companionSinks(), 3u);
        const auto& layers = model.switcher().previewScene().layers;
        EXPECT_TRUE(std::any_of(layers.begin(), layers.end(), [](const LayerState& layer) {
            return layer.sourceID == "camera:usb-1";
        }));
        EXPECT_EQ(f.settings.boolValue(settings_key::onboardingDone), true);
    }
    auto again = launch();
    EXPECT_FALSE(again->model().settings().showOnboarding());
    EXPECT_FALSE(again->mainWindow()->findChild<OnboardingView*>());
}

}  // namespace
}  // namespace qm
