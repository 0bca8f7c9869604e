#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "TempDir.h"
#include "ui/panels/AIPanelRules.h"

namespace qm {
namespace {

TEST(AIPanelRulesTest, TheModelPickerHeadsItsListWithAnUnlistedChoice) {
    const AIModelInfo claude{"claude-x", "Claude X"}, nameless{"claude-y", ""};
    struct Case {
        const char* what;
        QList<AIModelInfo> models;
        QString bound;
        QList<ModelPickerOption> options;
        bool enabled;
    };
    const Case cases[] = {
        {"an empty list keeps the choice",
         {},
         "gemini-3-pro",
         {{"gemini-3-pro", "gemini-3-pro"}},
         true},
        {"nothing to choose", {}, "", {{"", "—"}}, false},
        {"a Gemini id under Anthropic",
         {claude},
         "gemini-3-pro",
         {{"gemini-3-pro", "gemini-3-pro"}, {"claude-x", "Claude X"}},
         true},
        {"a listed choice",
         {claude, nameless},
         "claude-x",
         {{"claude-x", "Claude X"}, {"claude-y", "claude-y"}},
         true},
        {"the case counts",
         {claude},
         "Claude-X",
         {{"Claude-X", "Claude-X"}, {"claude-x", "Claude X"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto picker = modelPickerOptions(c.models, c.bound);
        EXPECT_EQ(picker.options, c.options);
        EXPECT_EQ(picker.enabled, c.enabled);
    }
}

TEST(AIPanelRulesTest, RefreshErrorsShowOnlyForConfiguredProviders) {
    const std::map<AIProvider, QString> errors{{AIProvider::elevenlabs, "HTTP 401: bad key"},
                                               {AIProvider::google, "No HTTP response."}};
    struct Case {
        const char* what;
        QList<AIProvider> configured;
        QStringList lines;
    };
    const Case cases[] = {
        {"both keyed",
         {AIProvider::google, AIProvider::elevenlabs},
         {"Gemini (Google): No HTTP response.", "ElevenLabs: HTTP 401: bad key"}},
        {"the ElevenLabs key cleared",
         {AIProvider::google},
         {"Gemini (Google): No HTTP response."}},
        {"no key", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refreshErrorLines(c.configured, errors), c.lines);
    }
}

// Reads every limit text; run once in the C locale and once under a decimal comma.
void expectLimitReadings() {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"5", 5.0},
        {"12.5", 12.5},
        {"12.", 12.0},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"abc", std::nullopt},
        {"1,5", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readLimitText(QString::fromUtf8(c.text)), c.value);
    }
    EXPECT_EQ(limitFieldText(5), "5");
    EXPECT_EQ(limitFieldText(12.5), "12.5");
    EXPECT_EQ(limitFieldText(1e7), "1e+07");
}

TEST(AIPanelRulesTest, TheLimitIsReadWithAPointWhateverTheLocale) {
    expectLimitReadings();

    if (std::system("command -v localedef >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "localedef is not installed";
    test::TempDir dir;
    const std::string compile = "localedef -c -f UTF-8 -i de_DE '" +
                                (dir.path() / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(compile.c_str()), 0) << "the comma locale compiles";
    setenv("LOCPATH", dir.path().c_str(), 1);
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = previous ? previous : "C";
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
    EXPECT_EQ(std::strtod("1,5", nullptr), 1.5) << "the process reads a decimal comma now";
    expectLimitReadings();
    std::setlocale(LC_NUMERIC, restore.c_str());
    unsetenv("LOCPATH");
}

TEST(AIPanelRulesTest, AnUnnamedOverlayIsNamedByItsFirstFourWords) {
    struct Case {
        QString prompt, name;
    };
    const Case cases[] = {
        {"  neon lower third with a scrolling ticker below", "Neon Lower Third With"},
        {"confetti", "Confetti"},
        {"LOUD", "Loud"},
        {"  \t ", "AI Overlay"},
        {"", "AI Overlay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt.toStdString());
        EXPECT_EQ(defaultOverlayName(c.prompt), c.name);
    }
}

TEST(AIPanelRulesTest, TheVoiceStaysOneTheProviderHas) {
    const QList<AIVoice> eleven{{"v1", "Rachel"}, {"v2", "Adam"}};
    const QList<AIVoice> gemini = geminiVoices();
    struct Case {
        const char* what;
        QString current;
        QList<AIVoice> voices;
        QString voice;
    };
    const Case cases[] = {
        {"no voices", "v2", {}, "Kore"},
        {"none chosen", "", eleven, "v1"},
        {"a listed voice stays", "v2", eleven, "v2"},
        {"after a switch to Gemini", "v2", gemini, "Kore"},
        {"Puck stays under Gemini", "Puck", gemini, "Puck"},
        {"after a switch to ElevenLabs", "Puck", eleven, "v1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(validVoice(c.current, c.voices), c.voice);
    }
}

TEST(AIPanelRulesTest, UsageFiguresAndTheCapBar) {
    EXPECT_EQ(usageTotalsText({}), "0 gen · 0 tok · $0.00");
    EXPECT_EQ(usageTotalsText({0.9, 0, 0, 1}), "1 gen · 0 tok · $0.90") << "a video event";
    EXPECT_EQ(usageTotalsText({0.471, 1200, 3920, 3}), "3 gen · 5120 tok · $0.47");
    EXPECT_EQ(usageTotalsText({0, 1234567, 0, 12345}), "12345 gen · 1234567 tok · $0.00");
    struct Case {
        double cost, limit;
        int bar;
        QString label;
    };
    const Case cases[] = {
        {7.5, 5, kCapBarMaximum, "$7.50 of $5.00"},
        {3.2, 5, 640, "$3.20 of $5.00"},
        {0, 5, 0, "$0.00 of $5.00"},
        {0, 0, kCapBarMaximum, "$0.00 of $0.00"},
        {1, -2, kCapBarMaximum, "$1.00 of $-2.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(capBarValue(c.cost, c.limit), c.bar);
        EXPECT_EQ(capValueLabel(c.cost, c.limit), c.label);
    }
}

}  // namespace
}  // namespace qm
