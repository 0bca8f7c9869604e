/*
 * Checks the AI layer's plain value code, which needs neither a network nor an event loop here. It
 * covers turning raw strings and JSON into providers and model descriptions, finding a readable
 * message in a service's error body, wording errors for the user, and cutting HTML out of a
 * model's answer. Most tests walk a local table of inputs and expected results; where the result
 * is an optional, empty means that the input is refused or holds no message.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "ai/AIError.h"
#include "ai/AIProvider.h"
#include "ai/OverlayExtraction.h"

namespace qm {
namespace {

// A null pointer stands for an absent body and gives no object. Text that is not a JSON object
// gives an empty one, as QJsonDocument::object() does.
std::optional<QJsonObject> object(const char* json) {
    if (!json) return std::nullopt;
    return QJsonDocument::fromJson(json).object();
}

TEST(AIProviderTest, BuildsOnlyFromTheThreeRawValues) {
    struct Case {
        const char* raw;
        std::optional<AIProvider> provider;
    };
    // The first element names Case because the list's element type is deduced from it; the others
    // can then be plain brace lists. Matching is exact, so Google with a capital gives no
    // provider.
    for (const Case& c : {Case{"anthropic", AIProvider::anthropic},
                          {"google", AIProvider::google},
                          {"elevenlabs", AIProvider::elevenlabs},
                          {"Google", std::nullopt},
                          {"", std::nullopt},
                          {"openai", std::nullopt}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(aiProviderFromRaw(QString::fromUtf8(c.raw)), c.provider);
    }
    EXPECT_EQ(displayName(AIProvider::anthropic), "Claude (Anthropic)");
    EXPECT_EQ(displayName(AIProvider::google), "Gemini (Google)");
    EXPECT_EQ(displayName(AIProvider::elevenlabs), "ElevenLabs");
}

TEST(AIProviderTest, ModelInfoNeedsAllFiveKeysAndComparesEveryField) {
    const AIModelInfo model{"gemini-3-pro", "Gemini 3 Pro", false, false, true};
    // The round trip shows that toJson writes everything the reader needs. Taking one flag away
    // afterwards shows that a missing key is refused rather than read as false.
    EXPECT_EQ(modelInfoFromJson(toJson(model)), model);
    QJsonObject lacking = toJson(model);
    lacking.remove("isVideo");
    EXPECT_EQ(modelInfoFromJson(lacking), std::nullopt);
    AIModelInfo renamed = model;
    renamed.displayName = "Other";
    EXPECT_NE(renamed, model);
    EXPECT_EQ(renamed.id, model.id);
    // With an empty display name the label falls back to the id. The outer parentheses keep the
    // macro from splitting the braces at their commas.
    EXPECT_EQ((AIModelInfo{"an-id", "", false, false, false}).label(), "an-id");
    // An ASSERT, because front() and back() need a list that is not empty.
    ASSERT_EQ(geminiVoices().size(), 10);
    EXPECT_EQ(geminiVoices().front(), (AIVoice{"Kore", "Kore"}));
    EXPECT_EQ(geminiVoices().back(), (AIVoice{"Autonoe", "Autonoe"}));
}

TEST(AIErrorTest, ApiErrorMessageReadsOnlyAStringMessageInsideAnErrorObject) {
    struct Case {
        const char* body;
        std::optional<QString> message;
    };
    for (const Case& c : {Case{R"({"error":{"message":"Bad key","code":401}})", "Bad key"},
                          {R"({"error":"plain"})", std::nullopt},
                          {R"({"error":{}})", std::nullopt},
                          {R"({"error":{"message":7}})", std::nullopt},
                          {R"({"error":{"message":null}})", std::nullopt},
                          {R"({})", std::nullopt},
                          {nullptr, std::nullopt}}) {
        SCOPED_TRACE(c.body ? c.body : "absent");
        EXPECT_EQ(apiErrorMessage(object(c.body)), c.message);
    }
}

TEST(AIErrorTest, DescriptionsAreTheOperatorsTexts) {
    // An HTTP error shows its status in parentheses and a transport error gets a prefix, while the
    // bare NetworkError further down shows its own text with nothing added.
    EXPECT_EQ(AIOverlayError::http(429, "Slow down").description(),
              "AI provider error (429): Slow down");
    EXPECT_EQ(AIOverlayError::transport("No HTTP response.").description(),
              "Network error: No HTTP response.");
    EXPECT_EQ(description(AIError(AIImageError::noImage)),
              "The model didn't return an image. Try a different prompt or model.");
    EXPECT_EQ(description(AIError(VeoError::timedOut)),
              "Veo is taking too long — try again or a shorter/faster setting.");
    EXPECT_EQ(description(AIError(NetworkError{"Connection closed"})), "Connection closed");
    EXPECT_EQ(description(AIError(AIOverlayError::missingKey())),
              "No API key set for this provider. Add one in Setup → AI.");
}

// Takes the raw body, so input that is not JSON, or has an array at the top, must also end in no
// message. The detail may be an object with a message or a plain string. A list of field errors
// gives none, which leaves the caller to show something else, such as the body itself.
TEST(AIErrorTest, ElevenLabsErrorMessageReadsTheDetail) {
    struct Case {
        const char* body;
        std::optional<QString> message;
    };
    for (const Case& c :
         {Case{R"({"detail":{"message":"Invalid key","status":"x"}})", "Invalid key"},
          {R"({"detail":"Too long"})", "Too long"},
          {R"({"detail":[{"msg":"field required"}]})", std::nullopt},
          {R"({"detail":{"status":"x"}})", std::nullopt},
          {R"([1,2])", std::nullopt},
          {"not json", std::nullopt}}) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(elevenLabsErrorMessage(c.body), c.message);
    }
}

// With a fence, the answer is what lies between the opening fence's line and the closing fence, or
// the end if there is none. Without one, prose before the doctype or html tag goes, but text after
// the closing tag stays. With CRLF the fence's language word is not dropped and ends up in the
// result, unless a doctype follows and the cut starts there.
TEST(OverlayExtractionTest, ExtractHTMLCutsFencesAndLeadingProse) {
    struct Case {
        const char* name;
        const char* answer;
        const char* html;
    };
    for (const Case& c : {
             Case{"fenced with tag", "Here:\n```html\n<div>x</div>\n```\nThanks", "<div>x</div>"},
             {"prose before doctype", "Sure!\n<!DOCTYPE html><html></html>",
              "<!DOCTYPE html><html></html>"},
             {"upper-case html tag", "ok <HTML><body></body></HTML> after",
              "<HTML><body></body></HTML> after"},
             {"no closing fence", "```html\n<p>a</p>\nmore", "<p>a</p>\nmore"},
             {"nothing to find", "  just text \n", "just text"},
             {"CRLF keeps the tag line", "```html\r\n<p>a</p>\r\n```", "html\r\n<p>a</p>"},
             {"CRLF tag line dropped by the doctype", "```html\r\n<!doctype html><p>a</p>\r\n```",
              "<!doctype html><p>a</p>"},
             {"empty", "", ""},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extractHTML(QString::fromUtf8(c.answer)), QString::fromUtf8(c.html));
    }
}

// Both conditions are needed: a div that is never closed fails, and so does a lone closing p.
// Upper-case SVG passes, so case does not matter.
TEST(OverlayExtractionTest, LooksLikeHTMLNeedsAMarkerAndAClosingTag) {
    struct Case {
        const char* text;
        bool html;
    };
    for (const Case& c : {Case{"<div>x</div>", true},
                          {"<div>x", false},
                          {"</p>", false},
                          {"<SVG></SVG>", true},
                          {"", false},
                          {"<style>a{}</style>", true}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(looksLikeHTML(QString::fromUtf8(c.text)), c.html);
    }
}

}  // namespace
}  // namespace qm
