#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "AIPanelFixture.h"
#include "app/StillPicture.h"
#include "render/CompositorEngine.h"
#include "scene/StaticSource.h"
#include "sources/OverlayItem.h"
#include "sources/OverlayStore.h"
#include "switcher/SwitcherEngine.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/SegmentedPicker.h"
#include "ui/kit/Stepper.h"
#include "ui/panels/AIAudioPanel.h"
#include "ui/panels/AIImagePanel.h"
#include "ui/panels/AIOverlayPanel.h"
#include "ui/panels/AIPanelParts.h"
#include "ui/panels/AIVideoPanel.h"

namespace qm {
namespace {

using test::bodyOf;
using test::ScriptedAnswer;

const QString kOverlayPath = "/anthropic/v1/messages";
const QString kImagePath = "/gemini/v1beta/models/gemini-3-pro-image-preview:generateContent";
const QString kVideoModel = "veo-3.1-fast-generate-preview";
const QString kVideoSubmit = "/gemini/v1beta/models/" + kVideoModel + ":predictLongRunning";
const QString kVideoPoll = "/gemini/v1beta/models/" + kVideoModel + "/operations/op1";
const QString kSpeechPath = "/gemini/v1beta/models/gemini-2.5-flash-preview-tts:generateContent";
const QString kSoundPath = "/elevenlabs/v1/sound-generation";
const QString kMusicPath = "/elevenlabs/v1/music";
const char* kPage = "<!doctype html><html><body><div>Hi</div></body></html>";
const QString kLimitText = AIGeneration::kCostLimitText;

ScriptedAnswer held(ScriptedAnswer answer, int pauseMs = 600) {
    const QByteArray body = answer.pieces.front();
    answer.pieces = {body.left(body.size() / 2), body.mid(body.size() / 2)};
    answer.pauseMs = pauseMs;
    return answer;
}

ScriptedAnswer failure(int status, const QByteArray& message) {
    return ScriptedAnswer::json(status, "{\"error\":{\"message\":\"" + message + "\"}}");
}

class AIGenerationPanelsTest : public testing::Test {
  protected:
    AIGenerationPanelsTest() {
        f.f.settings.setString("Quillmarrow.ai.textProvider", "anthropic");
        f.f.settings.setString("Quillmarrow.ai.textModel", "claude-x");
        for (const char* account : {"anthropic-api-key", "google-api-key", "elevenlabs-api-key"})
            f.storeKey(account, "sk-test");
    }

    template <class Panel>
    Panel& shown(std::unique_ptr<Panel>& panel) {
        panel->resize(560, panel->sizeHint().height());
        panel->show();
        f.settle();
        return *panel;
    }
    void type(PromptField* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // Return in the field breaks the line.
        const auto lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, lines[i]);
        }
        f.settle();
    }
    void click(QAbstractButton* button) {
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        f.settle();
    }
    void scriptVideo() {
        f.server.script("POST", kVideoSubmit,
                        ScriptedAnswer::json(200, "{\"name\":\"models/" + kVideoModel.toUtf8() +
                                                      "/operations/op1\"}"));
        f.server.script(
            "GET", kVideoPoll,
            ScriptedAnswer::json(
                200,
                R"({"done":true,"response":{"generateVideoResponse":{"generatedSamples":[{"video":{"uri":")" +
                    f.server.base().toString().toUtf8() + "/files/clip.mp4\"}}]}}}"));
        f.server.script("GET", "/files/clip.mp4", test::bytesAnswer("mp4 bytes"));
    }
    void spend(double dollars) {
        AIUsageEvent event;
        event.kind = "video";
        event.model = "veo";
        event.costOverride = dollars;
        f.usage().record(event);
    }

    test::AIPanelFixture f;
};

// What a header reads: its ready line, or its key hint.
QString headerText(const AIPanelHeader& header) {
    return header.readyLine()->isVisible() ? header.readyLine()->fullText()
                                           : header.keyHint()->text();
}

TEST_F(AIGenerationPanelsTest, HeadersAndGenerateFollowTheKeysModelsAndPrompt) {
    for (const char* account : {"anthropic-api-key", "google-api-key", "elevenlabs-api-key"})
        f.storeKey(account, "");
    f.f.settings.setString("Quillmarrow.ai.textProvider", "google");
    f.f.settings.setString("Quillmarrow.ai.textModel", "gemini-3-pro");
    f.build();
    auto overlay = std::make_unique<AIOverlayPanel>(f.config(), f.generation(), QStringList{});
    auto image = std::make_unique<AIImagePanel>(f.config(), f.generation());
    auto video = std::make_unique<AIVideoPanel>(f.config(), f.generation());
    auto audio = std::make_unique<AIAudioPanel>(f.config(), f.generation());
    for (QWidget* panel :
         std::initializer_list<QWidget*>{overlay.get(), image.get(), video.get(), audio.get()})
        panel->show();

    enum class Form { overlay, image, video, voice, soundEffect };
    struct Case {
        const char* what;
        QString google, eleven;
        QString textModel, imageModel, videoModel;
        Form form;
        QString prompt;
        QString header;
        bool enabled;
    };
    const QString apiHint = "Add an API key in Setup → AI";
    const QString geminiHint = "Add a Gemini key in Setup → AI";
    const QString voiceHint = "Add a voice key in Setup → AI";
    const QString elevenHint = "Add an ElevenLabs key in Setup → AI";
    const QString nbsp = QString(QChar(0x00a0));
    const QString T = "gemini-3-pro", I = "gemini-3-pro-image-preview", V = kVideoModel;
    const Case cases[] = {
        {"no key", "", "", T, I, V, Form::overlay, "confetti", apiHint, false},
        {"no key", "", "", T, I, V, Form::image, "a logo", geminiHint, false},
        {"no key", "", "", T, I, V, Form::video, "waves", geminiHint, false},
        {"no key", "", "", T, I, V, Form::voice, "hello", voiceHint, false},
        {"no key", "", "", T, I, V, Form::soundEffect, "a door", elevenHint, false},
        {"a key of spaces", " \t ", "", T, I, V, Form::overlay, "confetti", apiHint, false},
        {"a key of spaces", " \t ", "", T, I, V, Form::image, "a logo", geminiHint, false},
        {"a key with no text model", "AIza", "", "", I, V, Form::overlay, "confetti",
         "Gemini (Google) · ", true},
        {"image without a model", "AIza", "", T, "", V, Form::image, "a logo", geminiHint, false},
        {"video without a model", "AIza", "", T, I, "", Form::video, "waves", geminiHint, false},
        {"a no-break space key counts for images", nbsp, "", T, I, V, Form::image, "a logo",
         "Gemini (Google) · gemini-3-pro-image-preview", true},
        {"but not for video", nbsp, "", T, I, V, Form::video, "waves", geminiHint, false},
        {"only an audio-service key: sound effects", "", "sk_x", T, I, V, Form::soundEffect,
         "a door", "ElevenLabs", true},
        {"only an audio-service key: voice", "", "sk_x", T, I, V, Form::voice, "hello", voiceHint,
         false},
        {"a prompt of spaces", "AIza", "sk_x", T, I, V, Form::overlay, "   ",
         "Gemini (Google) · gemini-3-pro", false},
        {"a prompt of spaces", "AIza", "sk_x", T, I, V, Form::video, " \t ",
         "Gemini (Google) · veo-3.1-fast-generate-preview", false},
        {"a prompt of line breaks", "AIza", "sk_x", T, I, V, Form::image, "\n\n",
         "Gemini (Google) · gemini-3-pro-image-preview", true},
        {"a prompt of line breaks", "AIza", "sk_x", T, I, V, Form::voice, "\n",
         "Gemini (Google) · gemini-2.5-flash-preview-tts", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& config = f.config();
        config.setApiKey(AIProvider::google, c.google);
        config.setApiKey(AIProvider::elevenlabs, c.eleven);
        config.setModel(AIMedium::text, c.textModel);
        config.setModel(AIMedium::image, c.imageModel);
        config.setModel(AIMedium::video, c.videoModel);
        ASSERT_TRUE(f.pumpUntil([&] { return !config.isRefreshing(); }));
        const auto check = [&](AIPanelHeader* header, PromptField* prompt, BusyButton* button) {
            prompt->setPlainText(c.prompt);
            f.settle();
            EXPECT_EQ(headerText(*header), c.header);
            EXPECT_EQ(button->isEnabled(), c.enabled);
        };
        switch (c.form) {
            case Form::overlay:
                check(overlay->header(), overlay->promptField(), overlay->generateButton());
                break;
            case Form::image:
                check(image->header(), image->promptField(), image->generateButton());
                break;
            case Form::video:
                check(video->header(), video->promptField(), video->generateButton());
                break;
            case Form::voice:
            case Form::soundEffect:
                audio->modeSwitch()->button(c.form == Form::voice ? 0 : 1)->click();
                check(audio->header(), audio->promptField(), audio->generateButton());
                break;
        }
    }
}

TEST_F(AIGenerationPanelsTest, AnOverlayIsStoredOnceClearedAndItsFailuresKeepTheFields) {
    f.build();
    std::vector<OverlayItem> received;
    auto panel = std::make_unique<AIOverlayPanel>(
        f.config(), f.generation(), QStringList{"lower third", "confetti", "ticker", "clock"},
        [&](const OverlayItem& item) { received.push_back(item); });
    shown(panel);
    EXPECT_EQ(panel->exampleLinks().size(), 2);
    EXPECT_EQ(headerText(*panel->header()), "Claude (Anthropic) · claude-x");

    f.server.script("POST", kOverlayPath,
                    std::vector{held(test::textAnswer(kPage)), test::textAnswer(kPage),
                                failure(401, "<b>x</b>")});
    type(panel->promptField(), "  neon lower third with a scrolling ticker");
    click(panel->generateButton());
    EXPECT_FALSE(panel->promptField()->isEnabled());
    EXPECT_FALSE(panel->generateButton()->isEnabled());
    EXPECT_TRUE(panel->generateButton()->busy());
    EXPECT_EQ(panel->generateButton()->shownText(), "Generating…");
    click(panel->exampleLinks()[1]);
    EXPECT_EQ(panel->promptField()->toPlainText(), "confetti") << "an example still replaces it";
    type(panel->promptField(), "  neon lower third with a scrolling ticker");
    ASSERT_TRUE(f.pumpUntil([&] { return !f.generation().isGeneratingOverlay(); }));
    f.settle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].name, "Neon Lower Third With");
    EXPECT_EQ(f.f.model->overlayStore().overlays().back().id, received[0].id);
    EXPECT_TRUE(panel->promptField()->toPlainText().isEmpty());
    EXPECT_TRUE(panel->nameField()->text().isEmpty());
    EXPECT_FALSE(panel->generateButton()->busy());
    const auto sent = f.server.requestsTo(kOverlayPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(bodyOf(sent[0])["messages"].toArray()[0].toObject()["content"].toString(),
              "Create an overlay: neon lower third with a scrolling ticker");

    type(panel->promptField(), "confetti");
    QTest::keyClicks(panel->nameField(), "   ");
    click(panel->generateButton());
    ASSERT_TRUE(f.pumpUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[1].name, "AI Overlay");

    type(panel->promptField(), "a ticker");
    QTest::keyClicks(panel->nameField(), "Ticker");
    click(panel->generateButton());
    ASSERT_TRUE(f.pumpUntil([&] { return !f.generation().isGeneratingOverlay(); }));
    f.settle();
    EXPECT_EQ(received.size(), 2u);
    ASSERT_TRUE(panel->errorLine()->isVisible());
    EXPECT_TRUE(panel->errorLine()->text().contains("<b>x</b>")) << "shown as text";
    EXPECT_EQ(panel->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel->promptField()->toPlainText(), "a ticker");
    EXPECT_EQ(panel->nameField()->text(), "Ticker");

    for (const int count : {1, 0}) {
        AIOverlayPanel fewer(f.config(), f.generation(), QStringList{"one", "two"}.mid(0, count));
        EXPECT_EQ(fewer.exampleLinks().size(), count);
    }
}

TEST_F(AIGenerationPanelsTest, AnImageKeepsItsAspectAndARefusalIsShown) {
    f.build();
    std::vector<std::string> received;
    auto panel = std::make_unique<AIImagePanel>(
        f.config(), f.generation(), [&](const std::string& id) { received.push_back(id); });
    shown(panel);
    EXPECT_EQ(panel->aspectPicker()->currentText(), "16:9");
    f.server.script("POST", kImagePath,
                    test::inlineAnswer(test::pictureBytes("PNG"), "image/png", 1000, 2000));
    const QStringList aspects{"16:9", "1:1", "4:3", "3:4", "9:16"};
    for (const auto& aspect : aspects) {
        SCOPED_TRACE(aspect.toStdString());
        panel->aspectPicker()->setCurrentText(aspect);
        type(panel->promptField(), "a logo");
        QTest::keyClicks(panel->nameField(), "Logo");
        click(panel->generateButton());
        ASSERT_TRUE(f.pumpUntil([&] { return !f.generation().isGeneratingImage(); }));
        f.settle();
    }
    const auto sent = f.server.requestsTo(kImagePath);
    ASSERT_EQ(sent.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bodyOf(sent[std::size_t(i)])["generationConfig"]
                      .toObject()["imageConfig"]
                      .toObject()["aspectRatio"]
                      .toString(),
                  aspects[i]);
    ASSERT_EQ(received.size(), 5u);
    EXPECT_TRUE(received.back().starts_with("image:"));
    EXPECT_EQ(panel->aspectPicker()->currentText(), "9:16");
    EXPECT_TRUE(panel->promptField()->toPlainText().isEmpty());
    EXPECT_TRUE(panel->nameField()->text().isEmpty());
    EXPECT_FALSE(panel->errorLine()->isVisible());

    f.usage().setMonthlyCostLimit(0.01);
    type(panel->promptField(), "another logo");
    click(panel->generateButton());
    ASSERT_TRUE(panel->errorLine()->isVisible());
    EXPECT_EQ(panel->errorLine()->text(), kLimitText);
    EXPECT_EQ(panel->promptField()->toPlainText(), "another logo");
    EXPECT_EQ(received.size(), 5u);
}

TEST_F(AIGenerationPanelsTest, AVideoShowsItsProgressAndIsSeededFromProgramOnlyWhenAsked) {
    f.build();
    std::vector<std::string> received;
    auto panel = std::make_unique<AIVideoPanel>(
        f.config(), f.generation(), [&](const std::string& id) { received.push_back(id); });
    shown(panel);
    EXPECT_EQ(panel->lengthPicker()->currentText(), "8s");
    scriptVideo();

    panel->lengthPicker()->setCurrentText("6s");
    type(panel->promptField(), "waves on a beach");
    QTest::keyClicks(panel->nameField(), "Surf");
    // Each progress text as the panel shows it, drawn the moment it is published.
    std::vector<QString> shownProgress;
    const auto record = [&] {
        panel->redraw();
        const QString text =
            panel->progressLine()->isVisible() ? panel->progressLine()->text() : QString();
        if (shownProgress.empty() ? !text.isEmpty() : shownProgress.back() != text)
            shownProgress.push_back(text);
    };
    const auto watching =
        QObject::connect(&f.generation(), &AIGeneration::videoProgressChanged, panel.get(), record);
    const auto busyWatch = QObject::connect(
        &f.generation(), &AIGeneration::isGeneratingVideoChanged, panel.get(), record);
    click(panel->generateButton());
    EXPECT_TRUE(panel->generateButton()->busy());
    EXPECT_FALSE(panel->promptField()->isEnabled());
    ASSERT_TRUE(f.pumpWithClockUntil([&] { return !f.generation().isGeneratingVideo(); }));
    f.settle();
    QObject::disconnect(watching);
    QObject::disconnect(busyWatch);
    ASSERT_GE(shownProgress.size(), 3u);
    EXPECT_EQ(shownProgress.front(), "Starting…");
    EXPECT_TRUE(
        std::count(shownProgress.begin(), shownProgress.end(), "Submitted — Veo is rendering…"));
    EXPECT_EQ(shownProgress.back(), "");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].starts_with("clip:"));
    EXPECT_TRUE(panel->promptField()->toPlainText().isEmpty());
    EXPECT_TRUE(panel->nameField()->text().isEmpty());
    EXPECT_EQ(panel->lengthPicker()->currentText(), "6s");
    EXPECT_EQ(bodyOf(f.server.requestsTo(kVideoSubmit)[0])["parameters"]
                  .toObject()["durationSeconds"]
                  .toInt(),
              6);

    // A still on Program seeds the clip only while the box is ticked.
    const auto still = f.f.data.path() / "still.png";
    test::writeFile(still, test::pictureBytes("PNG", Qt::green).toStdString());
    f.f.model->library().registerSource(
        std::make_shared<StaticSource>("image:still", "Still", decodeStill(still)));
    f.f.model->switcher().addSourceLayer("image:still", false);
    ASSERT_TRUE(f.pumpUntil([&] {
        f.f.tick();
        return f.f.model->engine().programPixelBuffer() != nullptr;
    }));
    for (const bool seeded : {true, false}) {
        SCOPED_TRACE(seeded);
        panel->fromProgramBox()->setChecked(seeded);
        type(panel->promptField(), "the same, moving");
        click(panel->generateButton());
        ASSERT_TRUE(f.pumpWithClockUntil([&] { return !f.generation().isGeneratingVideo(); }));
        const auto submitted = f.server.requestsTo(kVideoSubmit);
        const auto instance = bodyOf(submitted.back())["instances"].toArray()[0].toObject();
        EXPECT_EQ(instance.contains("image"), seeded);
    }

    int busyChanges = 0;
    QObject::connect(&f.generation(), &AIGeneration::isGeneratingVideoChanged,
                     [&] { ++busyChanges; });
    f.usage().setMonthlyCostLimit(1);
    spend(1);
    type(panel->promptField(), "one more");
    click(panel->generateButton());
    EXPECT_TRUE(panel->errorLine()->isVisible());
    EXPECT_EQ(panel->errorLine()->text(), kLimitText);
    EXPECT_EQ(busyChanges, 0) << "the spinner never shows";
    EXPECT_FALSE(panel->generateButton()->busy());
}

TEST_F(AIGenerationPanelsTest, AudioKeepsItsTextAcrossKindsAndClearsOnlyOnItsOwnSuccess) {
    f.build();
    f.config().setModel(AIMedium::audio, "gemini-2.5-flash-preview-tts");
    auto panel = std::make_unique<AIAudioPanel>(f.config(), f.generation());
    shown(panel);
    EXPECT_EQ(panel->mode(), AudioGenMode::voice);
    EXPECT_EQ(panel->voice(), "Kore");
    EXPECT_TRUE(panel->voicePicker()->isVisible());
    panel->modeSwitch()->button(1)->click();
    f.settle();
    EXPECT_EQ(panel->sfxLengthText()->text(), "Length: Auto");
    for (int i = 0; i < 30; ++i) panel->sfxStepper()->upButton()->click();
    EXPECT_EQ(panel->sfxLengthText()->text(), "Length: 22s");
    EXPECT_FALSE(panel->sfxStepper()->upButton()->isEnabled());
    for (int i = 0; i < 30; ++i) panel->sfxStepper()->downButton()->click();
    EXPECT_EQ(panel->sfxDuration(), 0);
    EXPECT_FALSE(panel->sfxStepper()->downButton()->isEnabled());
    panel->modeSwitch()->button(2)->click();
    f.settle();
    EXPECT_EQ(panel->musicLengthText()->text(), "Length: 30s");
    panel->musicStepper()->upButton()->click();
    EXPECT_EQ(panel->musicLength(), 35);
    for (int i = 0; i < 30; ++i) panel->musicStepper()->upButton()->click();
    EXPECT_EQ(panel->musicLength(), 120);
    for (int i = 0; i < 30; ++i) panel->musicStepper()->downButton()->click();
    EXPECT_EQ(panel->musicLength(), 5);
    for (int i = 0; i < 5; ++i) panel->musicStepper()->upButton()->click();
    EXPECT_EQ(panel->musicLength(), 30);

    // The kind changes; the text, the name and both lengths stay.
    type(panel->promptField(), "upbeat intro");
    QTest::keyClicks(panel->nameField(), "Intro");
    panel->modeSwitch()->button(0)->click();
    panel->modeSwitch()->button(2)->click();
    f.settle();
    EXPECT_EQ(panel->promptField()->toPlainText(), "upbeat intro");
    EXPECT_EQ(panel->nameField()->text(), "Intro");
    EXPECT_EQ(panel->musicLength(), 30);
    EXPECT_EQ(panel->sfxDuration(), 0);

    f.server.script("POST", kMusicPath,
                    std::vector{failure(500, "busy"), test::bytesAnswer("ID3 music")});
    f.server.script("POST", kSoundPath, test::bytesAnswer("ID3 effect"));
    click(panel->generateButton());
    ASSERT_TRUE(f.pumpUntil([&] { return !f.generation().isGeneratingAudio(); }));
    f.settle();
    EXPECT_TRUE(panel->errorLine()->isVisible());
    EXPECT_EQ(panel->promptField()->toPlainText(), "upbeat intro") << "kept after a failure";
    EXPECT_EQ(panel->nameField()->text(), "Intro");
    click(panel->generateButton());
    ASSERT_TRUE(f.pumpUntil([&] { return !f.generation().isGeneratingAudio(); }));
    f.settle();
    EXPECT_TRUE(panel->promptField()->toPlainText().isEmpty()) << "emptied after a success";
    EXPECT_TRUE(panel->nameField()->text().isEmpty());
    EXPECT_EQ(bodyOf(f.server.requestsTo(kMusicPath).back())["music_length_ms"].toInteger(), 30000);

    panel->modeSwitch()->button(1)->click();
    type(panel->promptField(), "a door slams");
    click(panel->generateButton());
    ASSERT_TRUE(f.pumpUntil([&] { return !f.generation().isGeneratingAudio(); }));
    EXPECT_FALSE(bodyOf(f.server.requestsTo(kSoundPath).back()).contains("duration_seconds"));

    // Line breaks alone: nothing is sent, and the fields clear unless an error shows.
    const auto sent = f.server.requests().size();
    type(panel->promptField(), "\n\n");
    click(panel->generateButton());
    EXPECT_TRUE(panel->promptField()->toPlainText().isEmpty());
    f.usage().setMonthlyCostLimit(0);
    type(panel->promptField(), "a door slams");
    click(panel->generateButton());
    EXPECT_EQ(panel->errorLine()->text(), kLimitText);
    type(panel->promptField(), "\n");
    click(panel->generateButton());
    EXPECT_EQ(panel->promptField()->toPlainText(), "\n") << "an earlier error still shows";
    EXPECT_EQ(f.server.requests().size(), sent);
}

TEST_F(AIGenerationPanelsTest, ASoundMadeWhileAnImageFailsStillClearsItsForm) {
    f.build();
    auto audio = std::make_unique<AIAudioPanel>(f.config(), f.generation());
    shown(audio);
    audio->modeSwitch()->button(1)->click();
    f.server.script("POST", kSoundPath, held(test::bytesAnswer("ID3 effect 0123456789"), 800));
    f.server.script("POST", kImagePath, failure(500, "image service down"));
    type(audio->promptField(), "crowd cheering");
    click(audio->generateButton());
    ASSERT_TRUE(f.generation().isGeneratingAudio());
    std::optional<std::optional<std::string>> image;
    f.generation().generateImage("a logo", "", "1:1",
                                 [&](std::optional<std::string> id) { image = id; });
    ASSERT_TRUE(f.pumpUntil([&] { return image.has_value(); }));
    ASSERT_TRUE(f.generation().aiError());
    ASSERT_TRUE(f.generation().isGeneratingAudio()) << "the sound is still on its way";
    ASSERT_TRUE(f.pumpUntil([&] { return !f.generation().isGeneratingAudio(); }));
    f.settle();
    EXPECT_TRUE(f.generation().aiError()) << "the image's error stays shown";
    EXPECT_TRUE(audio->promptField()->toPlainText().isEmpty()) << "yet the sound was kept";
}

TEST_F(AIGenerationPanelsTest, APanelGoneBeforeItsResultStillHandsTheResultToItsHost) {
    f.build();
    int received = 0;
    auto panel = std::make_unique<AIOverlayPanel>(f.config(), f.generation(), QStringList{},
                                                  [&](const OverlayItem&) { ++received; });
    shown(panel);
    f.server.script("POST", kOverlayPath, held(test::textAnswer(kPage)));
    type(panel->promptField(), "confetti");
    click(panel->generateButton());
    ASSERT_TRUE(f.generation().isGeneratingOverlay());
    panel.reset();
    ASSERT_TRUE(f.pumpUntil([&] { return !f.generation().isGeneratingOverlay(); }));
    f.settle();
    EXPECT_EQ(received, 1);
    EXPECT_EQ(f.f.model->overlayStore().overlays().size(), 1u);
}

}  // namespace
}  // namespace qm
