#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "AIPanelFixture.h"
#include "GoldenImage.h"
#include "ui/kit/SegmentedPicker.h"
#include "ui/panels/AIAudioPanel.h"
#include "ui/panels/AIImagePanel.h"
#include "ui/panels/AIOverlayPanel.h"
#include "ui/panels/AIPanelParts.h"
#include "ui/panels/AISetupPanel.h"
#include "ui/panels/AIUsagePanel.h"
#include "ui/panels/AIVideoPanel.h"
#include "ui/panels/APIKeyRow.h"

namespace qm {
namespace {

using test::ScriptedAnswer;

const QString kImagePath = "/gemini/v1beta/models/gemini-3-pro-image-preview:generateContent";

ScriptedAnswer geminiModels() {
    return ScriptedAnswer::json(200, R"({"models":[
        {"name":"models/gemini-3-pro","displayName":"Gemini 3 Pro",
         "supportedGenerationMethods":["generateContent"]},
        {"name":"models/gemini-3-pro-image-preview","displayName":"Nano Banana Pro",
         "supportedGenerationMethods":["generateContent"]},
        {"name":"models/gemini-2.5-flash-preview-tts","displayName":"Flash TTS",
         "supportedGenerationMethods":["generateContent"]},
        {"name":"models/veo-3.1-fast-generate-preview","displayName":"Veo 3.1 Fast",
         "supportedGenerationMethods":["predictLongRunning"]}]})");
}

QImage picture(QWidget& panel, int width) {
    panel.resize(width, panel.heightForWidth(width) > 0 ? panel.heightForWidth(width)
                                                        : panel.sizeHint().height());
    panel.show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    panel.resize(width, panel.sizeHint().height());
    // No caret: it blinks.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return panel.grab().toImage();
}

// A key typed into the setup panel reaches the image service, and what the image costs shows in
// every row of the usage panel.
TEST(AIPanelsEndToEnd, AKeySavedInSetupMakesAnImageThatTheUsagePanelCounts) {
    test::AIPanelFixture f;
    f.server.script("GET", test::AIPanelFixture::kGeminiModels, geminiModels());
    f.server.script("POST", kImagePath,
                    test::inlineAnswer(test::pictureBytes("PNG"), "image/png", 1000, 2000));
    f.build();
    AISetupPanel setup(f.config(), f.usage());
    AIImagePanel image(f.config(), f.generation());
    AIUsagePanel usage(f.usage());
    for (QWidget* panel : std::initializer_list<QWidget*>{&setup, &image, &usage}) panel->show();
    f.settle();

    auto* google = setup.keyRow(AIProvider::google);
    QTest::keyClicks(google->field(), "AIza-typed-by-hand");
    google->saveButton()->click();
    ASSERT_TRUE(f.pumpUntil([&] { return !f.config().isRefreshing(); }));
    f.settle();
    const auto& models = f.config().modelsByProvider().at(AIProvider::google);
    EXPECT_TRUE(std::any_of(models.begin(), models.end(), [](const AIModelInfo& m) {
        return m.id == "gemini-3-pro-image-preview";
    }));

    image.promptField()->setPlainText("a lower-third background");
    f.settle();
    image.generateButton()->click();
    ASSERT_TRUE(f.pumpUntil([&] { return !f.generation().isGeneratingImage(); }));
    f.settle();
    for (const QLabel* row : {usage.todayText(), usage.weekText(), usage.monthText()})
        EXPECT_EQ(row->text(), "1 gen · 3000 tok · $0.15");
    const auto sent = f.server.requestsTo(kImagePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].headers.value("x-goog-api-key").trimmed(), "AIza-typed-by-hand");
}

class AIPanelPicturesTest : public testing::Test {
  protected:
    test::AIPanelFixture f;
};

TEST_F(AIPanelPicturesTest, TheSetupPanelWithoutAKey) {
    f.build();
    AISetupPanel panel(f.config(), f.usage());
    EXPECT_TRUE(test::matchesGolden(picture(panel, 600), "ai_setup_no_key"));
}

TEST_F(AIPanelPicturesTest, TheSetupPanelWithListsAnErrorAndTheCap) {
    f.storeKey("google-api-key", "AIza-picture");
    f.storeKey("anthropic-api-key", "sk-ant-picture");
    f.server.script("GET", test::AIPanelFixture::kGeminiModels, geminiModels());
    f.server.script("GET", "/anthropic/v1/models",
                    ScriptedAnswer::json(401, R"({"error":{"message":"invalid x-api-key"}})"));
    f.f.settings.setDouble(AIUsageStore::kMonthlyLimitKey, 7.5);
    f.f.settings.setString("Quillmarrow.ai.textProvider", "google");
    f.build();
    AISetupPanel panel(f.config(), f.usage());
    EXPECT_TRUE(test::matchesGolden(picture(panel, 600), "ai_setup_lists_error_cap"));
}

TEST_F(AIPanelPicturesTest, TheGenerationPanelsIdle) {
    for (const char* account : {"anthropic-api-key", "google-api-key", "elevenlabs-api-key"})
        f.storeKey(account, "sk-picture");
    f.f.settings.setString("Quillmarrow.ai.textProvider", "anthropic");
    f.f.settings.setString("Quillmarrow.ai.textModel", "claude-sonnet-4");
    f.build();
    AIOverlayPanel overlay(f.config(), f.generation(),
                           {"Lower third with name and title", "Confetti burst for a goal",
                            "Countdown clock", "Ticker"});
    EXPECT_TRUE(test::matchesGolden(picture(overlay, 560), "ai_overlay_idle"));
    AIImagePanel image(f.config(), f.generation());
    EXPECT_TRUE(test::matchesGolden(picture(image, 560), "ai_image_idle"));
    AIVideoPanel video(f.config(), f.generation());
    EXPECT_TRUE(test::matchesGolden(picture(video, 560), "ai_video_idle"));
    AIAudioPanel audio(f.config(), f.generation());
    EXPECT_TRUE(test::matchesGolden(picture(audio, 560), "ai_audio_voice"));
    audio.modeSwitch()->button(1)->click();
    EXPECT_TRUE(test::matchesGolden(picture(audio, 560), "ai_audio_sound_effect"));
}

}  // namespace
}  // namespace qm
