#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "AIPanelFixture.h"
#include "LogCapture.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/Theme.h"
#include "ui/panels/AIPanelParts.h"
#include "ui/panels/AISetupPanel.h"
#include "ui/panels/APIKeyRow.h"

namespace qm {
namespace {

using test::ScriptedAnswer;

const char* kGoogleAccount = "google-api-key";
const char* kElevenAccount = "elevenlabs-api-key";
const char* kAnthropicAccount = "anthropic-api-key";

ScriptedAnswer geminiModels() {
    return ScriptedAnswer::json(200, R"({"models":[
        {"name":"models/gemini-3-pro","displayName":"Gemini 3 Pro",
         "supportedGenerationMethods":["generateContent"]},
        {"name":"models/gemini-lite","supportedGenerationMethods":["generateContent"]},
        {"name":"models/gemini-3-pro-image-preview","displayName":"Nano Banana Pro",
         "supportedGenerationMethods":["generateContent"]},
        {"name":"models/gemini-2.5-flash-preview-tts","displayName":"Flash TTS",
         "supportedGenerationMethods":["generateContent"]},
        {"name":"models/veo-3.1-fast-generate-preview","displayName":"Veo 3.1 Fast",
         "supportedGenerationMethods":["predictLongRunning"]}]})");
}

QStringList itemTexts(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) texts.append(combo.itemText(i));
    return texts;
}

class AISetupPanelTest : public testing::Test {
  protected:
    AISetupPanel& open() {
        f.build();
        panel = std::make_unique<AISetupPanel>(f.config(), f.usage());
        panel->resize(640, 900);
        panel->show();
        f.settle();
        return *panel;
    }
    void reopen() {
        panel->hide();
        panel->show();
        f.settle();
    }
    APIKeyRow& row(AIProvider provider) { return *panel->keyRow(provider); }
    void typeKey(AIProvider provider, const QString& text) {
        auto* field = row(provider).field();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        f.settle();
    }
    void click(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        button->click();
        f.settle();
    }
    void pick(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        f.settle();
    }
    void typeLimit(const QString& text) {
        panel->limitField()->selectAll();
        QTest::keyClick(panel->limitField(), Qt::Key_Backspace);
        QTest::keyClicks(panel->limitField(), text);
        f.settle();
    }
    bool waitForRefresh() {
        const bool done = f.pumpUntil([&] { return !f.config().isRefreshing(); });
        f.settle();
        return done;
    }
    bool dotIsGreen(AIProvider provider) {
        return row(provider).dot()->color() == themeColor(ThemeColor::green);
    }
    std::optional<double> storedLimit() {
        const auto value = f.preferences().value(AIUsageStore::kMonthlyLimitKey);
        return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
    }
    QStringList errorTexts() {
        QStringList texts;
        for (auto* line : panel->errorLines()) texts.append(line->text());
        return texts;
    }

    test::AIPanelFixture f;
    std::unique_ptr<AISetupPanel> panel;
};

TEST_F(AISetupPanelTest, KeysModelsAndTheCapFollowTheOperator) {
    f.server.script("GET", test::AIPanelFixture::kGeminiModels, geminiModels());
    open();
    using enum AIProvider;
    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<void()> expect;
    };
    const Step steps[] = {
        {"no key", [] {},
         [&] {
             EXPECT_FALSE(panel->refreshButton()->isEnabled());
             for (auto provider : kAllAIProviders) {
                 EXPECT_FALSE(dotIsGreen(provider));
                 EXPECT_FALSE(row(provider).clearButton()->isVisible());
             }
             EXPECT_TRUE(panel->keychainText()->isVisible());
             EXPECT_TRUE(panel->noKeyLine()->isVisible());
             EXPECT_EQ(panel->noKeyLine()->text(), "Add at least one key to enable AI generation.");
             EXPECT_FALSE(panel->mediaSections()->isVisible());
             EXPECT_TRUE(panel->capSwitch()->isVisible());
             EXPECT_FALSE(panel->capSwitch()->isChecked());
             EXPECT_FALSE(panel->limitRow()->isVisible());
             EXPECT_FALSE(f.storedKey(kGoogleAccount));
             EXPECT_FALSE(f.preferences().contains(AIUsageStore::kMonthlyLimitKey));
         }},
        {"a key of spaces is stored but grey",
         [&] {
             typeKey(google, "   ");
             click(row(google).saveButton());
         },
         [&] {
             EXPECT_EQ(f.storedKey(kGoogleAccount), "   ");
             EXPECT_FALSE(dotIsGreen(google));
             EXPECT_FALSE(row(google).clearButton()->isVisible());
             EXPECT_TRUE(panel->noKeyLine()->isVisible());
             EXPECT_FALSE(row(google).saveButton()->isEnabled());
         }},
        {"a Google key brings the four sections",
         [&] {
             typeKey(google, "AIza-first");
             click(row(google).saveButton());
             ASSERT_TRUE(waitForRefresh());
         },
         [&] {
             EXPECT_EQ(f.storedKey(kGoogleAccount), "AIza-first");
             EXPECT_TRUE(dotIsGreen(google));
             EXPECT_TRUE(row(google).clearButton()->isVisible());
             EXPECT_FALSE(panel->noKeyLine()->isVisible());
             EXPECT_TRUE(panel->mediaSections()->isVisible());
             EXPECT_TRUE(panel->refreshButton()->isEnabled());
             const QStringList both{"Claude (Anthropic)", "Gemini (Google)"};
             EXPECT_EQ(itemTexts(*panel->section(AIMedium::text).provider), both);
             EXPECT_EQ(itemTexts(*panel->section(AIMedium::image).provider),
                       QStringList{"Gemini (Google)"});
             EXPECT_EQ(itemTexts(*panel->section(AIMedium::audio).provider),
                       (QStringList{"Gemini (Google)", "ElevenLabs"}));
             EXPECT_EQ(itemTexts(*panel->section(AIMedium::video).provider),
                       QStringList{"Gemini (Google)"});
             EXPECT_EQ(itemTexts(*panel->section(AIMedium::text).model),
                       (QStringList{"Gemini 3 Pro", "gemini-lite"}))
                 << "a nameless model shows its id";
             EXPECT_EQ(panel->section(AIMedium::image).model->currentText(), "Nano Banana Pro");
             EXPECT_EQ(panel->section(AIMedium::video).model->currentText(), "Veo 3.1 Fast");
         }},
        {"a provider switch keeps the model",
         [&] { pick(panel->section(AIMedium::text).provider, 0); },
         [&] {
             EXPECT_EQ(f.config().textProvider(), anthropic);
             EXPECT_EQ(f.config().textModel(), "gemini-3-pro");
             auto* model = panel->section(AIMedium::text).model;
             EXPECT_EQ(itemTexts(*model), QStringList{"gemini-3-pro"});
             EXPECT_TRUE(model->isEnabled());
             EXPECT_EQ(f.preferences().value("Quillmarrow.ai.textProvider").toString(),
                       "anthropic");
             EXPECT_EQ(f.preferences().value("Quillmarrow.ai.textModel").toString(),
                       "gemini-3-pro");
         }},
        {"a model is picked",
         [&] {
             pick(panel->section(AIMedium::text).provider, 1);
             pick(panel->section(AIMedium::text).model, 1);
         },
         [&] {
             EXPECT_EQ(f.config().textModel(), "gemini-lite");
             EXPECT_EQ(f.preferences().value("Quillmarrow.ai.textModel").toString(), "gemini-lite");
         }},
        {"the cap on with an empty field", [&] { click(panel->capSwitch()); },
         [&] {
             EXPECT_EQ(f.usage().monthlyCostLimit(), 5.0);
             EXPECT_EQ(panel->limitField()->text(), "5");
             EXPECT_TRUE(panel->limitRow()->isVisible());
             EXPECT_EQ(storedLimit(), 5.0);
             EXPECT_EQ(panel->usedText()->text(), "/ month — used ~$0.00 so far (estimate)");
         }},
        {"12.5 typed", [&] { typeLimit("12.5"); }, [&] { EXPECT_EQ(storedLimit(), 12.5); }},
        {"the cap off", [&] { click(panel->capSwitch()); },
         [&] {
             EXPECT_EQ(f.usage().monthlyCostLimit(), std::nullopt);
             EXPECT_FALSE(f.preferences().contains(AIUsageStore::kMonthlyLimitKey));
             EXPECT_FALSE(panel->limitRow()->isVisible());
             EXPECT_EQ(panel->limitField()->text(), "12.5");
         }},
        {"the cap on again", [&] { click(panel->capSwitch()); },
         [&] {
             EXPECT_EQ(storedLimit(), 12.5);
             EXPECT_EQ(panel->limitField()->text(), "12.5");
         }},
        {"letters", [&] { typeLimit("abc"); }, [&] { EXPECT_EQ(storedLimit(), 0.0); }},
        {"a trailing space", [&] { typeLimit("7 "); }, [&] { EXPECT_EQ(storedLimit(), 0.0); }},
        {"not finite", [&] { typeLimit("1e999"); }, [&] { EXPECT_EQ(storedLimit(), 0.0); }},
        {"an empty field", [&] { typeLimit(""); }, [&] { EXPECT_EQ(storedLimit(), 0.0); }},
        {"a stored 7.5 is shown and left alone",
         [&] {
             f.usage().setMonthlyCostLimit(7.5);
             f.settle();
         },
         [&] {
             const auto before = test::readFile(f.f.data.path() / "preferences.json");
             reopen();
             EXPECT_TRUE(panel->capSwitch()->isChecked());
             EXPECT_EQ(panel->limitField()->text(), "7.5");
             EXPECT_EQ(test::readFile(f.f.data.path() / "preferences.json"), before);
             EXPECT_EQ(f.usage().monthlyCostLimit(), 7.5);
         }},
        {"one character enables Save and its removal disables it",
         [&] { QTest::keyClicks(row(google).field(), "x"); },
         [&] {
             EXPECT_TRUE(row(google).saveButton()->isEnabled());
             QTest::keyClick(row(google).field(), Qt::Key_Backspace);
             EXPECT_FALSE(row(google).saveButton()->isEnabled());
         }},
        {"Return stores nothing",
         [&] {
             typeKey(anthropic, "sk-ant-typed");
             QTest::keyClick(row(anthropic).field(), Qt::Key_Return);
             f.settle();
         },
         [&] {
             EXPECT_FALSE(f.storedKey(kAnthropicAccount));
             EXPECT_TRUE(row(anthropic).saveButton()->isEnabled());
         }},
        {"Clear", [&] { click(row(google).clearButton()); },
         [&] {
             EXPECT_FALSE(f.storedKey(kGoogleAccount));
             EXPECT_TRUE(row(google).field()->text().isEmpty());
             EXPECT_FALSE(dotIsGreen(google));
             EXPECT_FALSE(row(google).clearButton()->isVisible());
             EXPECT_FALSE(row(google).saveButton()->isEnabled());
         }},
        {"an ElevenLabs key, the only one",
         [&] {
             typeKey(anthropic, "");
             typeKey(elevenlabs, "sk_eleven");
             click(row(elevenlabs).saveButton());
             ASSERT_TRUE(waitForRefresh());
         },
         [&] {
             EXPECT_EQ(f.storedKey(kElevenAccount), "sk_eleven");
             EXPECT_TRUE(panel->mediaSections()->isVisible());
         }},
        {"an empty Save removes the last key",
         [&] {
             reopen();
             typeKey(elevenlabs, "");
             click(row(elevenlabs).saveButton());
         },
         [&] {
             EXPECT_FALSE(f.storedKey(kElevenAccount));
             EXPECT_TRUE(panel->noKeyLine()->isVisible());
             EXPECT_FALSE(panel->mediaSections()->isVisible());
             EXPECT_FALSE(panel->refreshButton()->isEnabled());
             EXPECT_FALSE(row(elevenlabs).saveButton()->isEnabled());
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        step.expect();
        if (HasFatalFailure()) return;
    }
}

TEST_F(AISetupPanelTest, RefreshShowsItsBarWhileTheAnswerIsHeldAndErrorsFollowTheKey) {
    f.storeKey(kGoogleAccount, "AIza-stored");
    open();
    auto held = geminiModels();
    const QByteArray body = held.pieces.front();
    held.pieces = {body.left(20), body.mid(20)};
    held.pauseMs = 400;
    const QByteArray unauthorised =
        R"({"error":{"code":401,"message":"API key not valid: $KEY","status":"UNAUTHENTICATED"}})";
    f.server.script("GET", test::AIPanelFixture::kGeminiModels,
                    std::vector{held, ScriptedAnswer::json(401, unauthorised)});

    click(panel->refreshButton());
    EXPECT_TRUE(f.config().isRefreshing());
    EXPECT_TRUE(panel->refreshButton()->busy());
    EXPECT_FALSE(panel->refreshButton()->spinner()->isHidden());
    EXPECT_TRUE(panel->refreshButton()->isEnabled()) << "it stays enabled";
    ASSERT_TRUE(waitForRefresh());
    EXPECT_FALSE(panel->refreshButton()->busy());
    EXPECT_TRUE(errorTexts().isEmpty());

    const test::LogCapture log;
    click(panel->refreshButton());
    ASSERT_TRUE(waitForRefresh());
    const auto errors = errorTexts();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Gemini (Google): ")) << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains("AIza-stored"));

    for (const auto& text : test::shownTexts(*panel))
        EXPECT_FALSE(text.contains("AIza-stored")) << text.toStdString();
    for (const auto& line : test::LogCapture::lines())
        EXPECT_EQ(line.find("AIza-stored"), std::string::npos) << line;

    click(row(AIProvider::google).clearButton());
    EXPECT_TRUE(errorTexts().isEmpty()) << "a provider without a key shows no error";
}

TEST_F(AISetupPanelTest, AStoredKeyIsNeverShownAndOnlyATypedOneCanBeRevealed) {
    f.storeKey(kGoogleAccount, "AIza-secret-stored");
    open();
    auto& google = row(AIProvider::google);
    EXPECT_EQ(google.field()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(google.eyeButton()->isEnabled());
    EXPECT_FALSE(google.revealed());
    QTest::mouseClick(google.eyeButton(), Qt::LeftButton);
    EXPECT_EQ(google.field()->echoMode(), QLineEdit::Password);
    for (const auto& text : test::shownTexts(*panel))
        EXPECT_FALSE(text.contains("AIza-secret")) << text.toStdString();

    typeKey(AIProvider::google, "");
    QTest::keyClicks(google.field(), "AIza-typed-new");
    f.settle();
    EXPECT_TRUE(google.eyeButton()->isEnabled());
    click(google.eyeButton());
    EXPECT_TRUE(google.revealed());
    EXPECT_EQ(google.field()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(google.field()->displayText(), "AIza-typed-new");
    click(google.saveButton());
    EXPECT_EQ(f.storedKey(kGoogleAccount), "AIza-typed-new");
    EXPECT_FALSE(google.revealed());
    EXPECT_EQ(google.field()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(google.eyeButton()->isEnabled());

    // Typing onto the stored key still shows nothing of it.
    QTest::keyClicks(google.field(), "x");
    QTest::mouseClick(google.eyeButton(), Qt::LeftButton);
    EXPECT_EQ(google.field()->echoMode(), QLineEdit::Password);
}

}  // namespace
}  // namespace qm
