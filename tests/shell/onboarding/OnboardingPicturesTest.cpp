#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

#include "GoldenImage.h"
#include "OnboardingFixture.h"
#include "ai/AIConfig.h"
#include "app/CompanionAudioDevices.h"
#include "platform/virtualcam/FakeVirtualCameraBackend.h"
#include "shell/onboarding/MixerArt.h"
#include "shell/onboarding/OutputsArt.h"
#include "shell/onboarding/SourcePage.h"
#include "shell/onboarding/StudioArt.h"

namespace qm {
namespace {

// Fixed data: the recordings folder at a path that is the same in every run, a virtual camera
// that is not installed.
class OnboardingPictures : public testing::Test {
  protected:
    OnboardingPictures() {
        if (const char* old = std::getenv("QUILLMARROW_MEDIA_DIR")) previous_ = old;
        ::setenv("QUILLMARROW_MEDIA_DIR", "/tmp/quillmarrow-pictures/Videos", 1);
        o.f.ports.virtualCameraBackend =
            std::make_shared<FakeVirtualCameraBackend>(std::make_shared<FakeVirtualCameraState>());
    }
    ~OnboardingPictures() override {
        view.reset();
        o.f.model.reset();
        ::setenv("QUILLMARROW_MEDIA_DIR", previous_.c_str(), 1);
    }

    OnboardingView& open() {
        view.reset(o.makeView(o.model()));
        view->show();
        settle();
        return *view;
    }
    void settle() {
        o.settle();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    QImage picture() {
        settle();
        return view->grab().toImage();
    }
    QImage pictureAt(OnboardingStep step) {
        view->goTo(step);
        return picture();
    }

    std::string previous_;
    test::OnboardingFixture o{true};
    std::unique_ptr<OnboardingView> view;
};

TEST_F(OnboardingPictures, EveryStep) {
    open();
    for (OnboardingStep step : kOnboardingSteps) {
        SCOPED_TRACE(int(step));
        EXPECT_TRUE(
            test::matchesGolden(pictureAt(step), "onboarding-step-" + std::to_string(int(step))));
    }
}

TEST_F(OnboardingPictures, CameraStates) {
    using Kind = SystemExtensionManager::Status::Kind;
    const std::pair<SystemExtensionManager::Status, const char*> states[] = {
        {{Kind::unknown, ""}, "unknown"},
        {{Kind::activating, ""}, "activating"},
        {{Kind::needsUserApproval, ""}, "approval"},
        {{Kind::activated, ""}, "activated"},
        {{Kind::failed, "Authorization was dismissed."}, "failed"},
    };
    open().goTo(OnboardingStep::camera);
    for (const auto& [status, name] : states) {
        o.model().extensionManager()->onStatusChange(status);
        EXPECT_TRUE(test::matchesGolden(picture(), std::string("onboarding-camera-") + name));
    }
}

TEST_F(OnboardingPictures, AudioStates) {
    open();
    EXPECT_TRUE(test::matchesGolden(pictureAt(OnboardingStep::audio), "onboarding-audio-off"));
    std::uint32_t id = 10;
    for (const auto& device : kCompanionAudioDevices)
        o.f.audio.backend.outputs.push_back(
            {id++, std::string(device.description), std::string(device.uid), 48000});
    view->goTo(OnboardingStep::source);
    EXPECT_TRUE(
        test::matchesGolden(pictureAt(OnboardingStep::audio), "onboarding-audio-installed"));
}

TEST_F(OnboardingPictures, AIWithOneKeyAndSourceWithACameraAdded) {
    o.model().ai().setApiKey(AIProvider::google, "AIza-fixed-key");
    open();
    EXPECT_TRUE(test::matchesGolden(pictureAt(OnboardingStep::ai), "onboarding-ai-one-key"));
    o.f.cameras.addCamera("usb-1", "Desk Camera", {});
    o.model().refreshDevices();
    view->goTo(OnboardingStep::source);
    settle();
    auto* page = dynamic_cast<SourcePage*>(view->page());
    ASSERT_TRUE(page && page->addButton(0));
    page->addButton(0)->click();
    EXPECT_TRUE(test::matchesGolden(picture(), "onboarding-source-added"));
}

TEST_F(OnboardingPictures, ALightDesktopPaletteChangesNothing) {
    open();
    const QImage dark = pictureAt(OnboardingStep::recording);
    const QPalette saved = QApplication::palette();
    QPalette light = QApplication::style()->standardPalette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::Button, QColor(240, 240, 240));
    light.setColor(QPalette::ButtonText, Qt::black);
    QApplication::setPalette(light);
    view.reset();
    open();
    const QImage underLight = pictureAt(OnboardingStep::recording);
    QApplication::setPalette(saved);
    EXPECT_TRUE(test::matchesGolden(underLight, "onboarding-step-3"));
    EXPECT_EQ(dark, underLight);
}

TEST(OnboardingDrawingPictures, EachDrawingAlone) {
    test::kitApplication();
    MixerArt mixer;
    StudioArt studio;
    OutputsArt outputs;
    outputs.resize(OutputsArt::kNaturalSize);
    const std::pair<QWidget*, const char*> drawings[] = {{&mixer, "onboarding-art-mixer"},
                                                         {&studio, "onboarding-art-studio"},
                                                         {&outputs, "onboarding-art-outputs"}};
    for (const auto& [art, name] : drawings) {
        art->show();
        QApplication::processEvents();
        EXPECT_TRUE(test::matchesGolden(art->grab().toImage(), name));
    }
}

}  // namespace
}  // namespace qm
