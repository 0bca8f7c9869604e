/*
 * Checks how model and voice listings are read from each service's answer, page by page, and what
 * is given when an answer is unusable. A case scripts one or more answers for a path, starts the
 * listing, waits for the single final result and compares it with the expected list or error text.
 * Anthropic and Gemini listings follow a cursor from page to page, so the last test makes sure
 * that a cursor that never ends cannot keep a listing going forever.
 */
#include "AIClientFixture.h"
#include "ai/ModelListings.h"

namespace qm {
namespace {

using test::ScriptedAnswer;
using AIModelListingsTest = test::AIClientTest;
using Models = QList<AIModelInfo>;

// In the Anthropic cases an entry whose id is not a string is dropped, and a missing display name
// is replaced by the id. Paging needs both has_more and last_id, while a page without data adds
// nothing and the listing goes on. A failure status becomes an error with the JSON message, or the
// plain body if there is none, but a successful answer that is not an object is just an empty
// list.
TEST_F(AIModelListingsTest, EachListingReadsItsAnswer) {
    struct Case {
        const char* name;
        std::function<void(AIServiceClient&, AIServiceClient::Done<Models>)> list;
        QString path;
        // One answer for each page the listing should ask for, in order.
        std::vector<ScriptedAnswer> answers;
        tl::expected<Models, QString> expected;  // the models, or the error's description
    };
    // These give the three listing calls one signature, so that the table can hold them.
    auto anthropic = [](AIServiceClient& c, auto done) { c.anthropicModels("k", done); };
    auto gemini = [](AIServiceClient& c, auto done) { c.geminiModels("k", done); };
    auto audio = [](AIServiceClient& c, auto done) { c.elevenLabsModels("k", done); };
    const QString anthropicPath = "/anthropic/v1/models", geminiPath = "/gemini/v1beta/models",
                  audioPath = "/elevenlabs/v1/models";
    auto json = ScriptedAnswer::json;
    // For Gemini the "models/" prefix is cut off, and the three flags after the label mean image,
    // audio and video. Entries without a name are dropped, as are those whose methods are not an
    // array or do not fit; "aqa" is dropped although it supports generateContent. The audio
    // service keeps models that can speak and never reports an error here: a refusal, no speaking
    // model, or one element that is not an object gives the built-in list, even if other elements
    // were valid.
    const std::vector<Case> cases{
        {"has_more without last_id ends the listing",
         anthropic,
         anthropicPath,
         {json(200, R"({"data":[{"id":"claude-a","display_name":"Claude A"},{"id":7},
                                 {"id":"claude-b"}],"has_more":true})")},
         Models{{"claude-a", "Claude A"}, {"claude-b", "claude-b"}}},
        {"a page without data still pages on",
         anthropic,
         anthropicPath,
         {json(200, R"({"has_more":true,"last_id":"x"})"),
          json(200, R"({"data":[{"id":"claude-c"}],"has_more":false})")},
         Models{{"claude-c", "claude-c"}}},
        {"a JSON error message",
         anthropic,
         anthropicPath,
         {json(403, R"({"error":{"type":"permission_error","message":"Forbidden"}})")},
         tl::unexpected(QString("AI provider error (403): Forbidden"))},
        {"a plain error body",
         anthropic,
         anthropicPath,
         {json(502, "<html>Bad gateway</html>")},
         tl::unexpected(QString("AI provider error (502): <html>Bad gateway</html>"))},
        {"a success that is not an object", anthropic, anthropicPath, {json(200, "[1]")}, Models{}},
        {"gemini models by medium",
         gemini,
         geminiPath,
         {json(200, R"({"models":[
            {"name":"models/gemini-3-pro-image-preview","supportedGenerationMethods":["generateContent"]},
            {"name":"models/text-embedding-004","supportedGenerationMethods":["embedContent"]},
            {"name":"models/aqa","supportedGenerationMethods":["generateContent"]},
            {"name":"models/veo-3.1-generate-preview","displayName":"Veo 3.1",
             "supportedGenerationMethods":["predictLongRunning"]},
            {"name":"models/gemini-2.5-flash-preview-tts","supportedGenerationMethods":["generateContent"]},
            {"name":"models/imagen-4.0","supportedGenerationMethods":["predict"]},
            {"name":"gemini-3-pro","displayName":"Gemini 3 Pro","supportedGenerationMethods":["generateContent"]},
            {"name":"models/gemini-flash","supportedGenerationMethods":"generateContent"},
            {"displayName":"nameless"}]})")},
         Models{
             {"gemini-3-pro-image-preview", "gemini-3-pro-image-preview", true, false, false},
             {"veo-3.1-generate-preview", "Veo 3.1", false, false, true},
             {"gemini-2.5-flash-preview-tts", "gemini-2.5-flash-preview-tts", false, true, false},
             {"imagen-4.0", "imagen-4.0", true, false, false},
             {"gemini-3-pro", "Gemini 3 Pro", false, false, false}}},
        {"audio service models",
         audio,
         audioPath,
         {json(200, R"([{"model_id":"eleven_v3","name":"Eleven v3","can_do_text_to_speech":true},
                        {"model_id":"sts","can_do_text_to_speech":false},{"model_id":"x"},
                        {"model_id":"eleven_flash","can_do_text_to_speech":true}])")},
         Models{{"eleven_v3", "Eleven v3", false, true, false},
                {"eleven_flash", "eleven_flash", false, true, false}}},
        {"audio service models none speaking",
         audio,
         audioPath,
         {json(200, R"([{"model_id":"sts","can_do_text_to_speech":false}])")},
         fallbackElevenLabsModels()},
        {"audio service models refused",
         audio,
         audioPath,
         {json(401, R"({"detail":{"message":"bad key"}})")},
         fallbackElevenLabsModels()},
        {"audio service models not an array of objects",
         audio,
         audioPath,
         {json(200, R"([{"model_id":"a","can_do_text_to_speech":true},3])")},
         fallbackElevenLabsModels()},
    };
    auto client = makeClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.script("GET", c.path, c.answers);
        // A new one for each case: an Awaited keeps its result, so wait() on a used one would
        // return at once with the old answer.
        test::Awaited<Models> models;
        c.list(*client, models.done());
        ASSERT_TRUE(models.wait());
        if (c.expected) {
            ASSERT_TRUE(models.result()) << models.errorText().toStdString();
            EXPECT_EQ(*models.result(), *c.expected);
        } else {
            EXPECT_EQ(models.errorText(), c.expected.error());
        }
    }
}

// A voice without an id is dropped and one without a name is shown by its id. A refused or empty
// ElevenLabs listing succeeds with the built-in voices instead of failing.
TEST_F(AIModelListingsTest, VoicesFallBackAndKeepTheirIds) {
    struct Case {
        const char* name;
        AIProvider provider;
        // Without an answer the call must finish without sending a request, and it is given an
        // empty key.
        std::optional<ScriptedAnswer> answer;
        QList<AIVoice> expected;
    };
    auto json = ScriptedAnswer::json;
    const std::vector<Case> cases{
        {"audio service voices",
         AIProvider::elevenlabs,
         json(200, R"({"voices":[{"voice_id":"v1","name":"Ann"},{"voice_id":"v2"},{"name":"x"}]})"),
         {{"v1", "Ann"}, {"v2", "v2"}}},
        {"refused", AIProvider::elevenlabs, json(401, "{}"), fallbackElevenLabsVoices()},
        {"empty", AIProvider::elevenlabs, json(200, R"({"voices":[]})"),
         fallbackElevenLabsVoices()},
        {"gemini voices with no key and no request", AIProvider::google, std::nullopt,
         geminiVoices()},
        {"anthropic has none", AIProvider::anthropic, std::nullopt, {}},
    };
    auto client = makeClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's log grows over all cases, so the check compares against the count before
        // this one.
        const std::size_t before = server_.requests().size();
        if (c.answer) server_.script("GET", "/elevenlabs/v1/voices", *c.answer);
        test::Awaited<QList<AIVoice>> voices;
        client->voicesForProvider(c.provider, c.answer ? "k" : "", voices.done());
        ASSERT_TRUE(voices.wait());
        ASSERT_TRUE(voices.result());
        EXPECT_EQ(*voices.result(), c.expected);
        EXPECT_EQ(server_.requests().size(), before + (c.answer ? 1 : 0));
    }
}

// Two separate stops: a cursor equal to the one just used, and a limit of 100 pages for cursors
// that keep changing.
TEST_F(AIModelListingsTest, ARepeatedCursorOrAHundredPagesEndTheListing) {
    auto client = makeClient();
    server_.script(
        "GET", "/anthropic/v1/models",
        ScriptedAnswer::json(200, R"({"data":[{"id":"m"}],"has_more":true,"last_id":"same"})"));
    test::Awaited<Models> anthropic;
    client->anthropicModels("k", anthropic.done());
    ASSERT_TRUE(anthropic.wait());
    ASSERT_TRUE(anthropic.result());
    // The first page gives the cursor "same" and the second gives it again, which ends the listing
    // after two requests. The model of both pages is kept twice, so duplicates are not removed.
    EXPECT_EQ(anthropic.result()->size(), 2);
    EXPECT_EQ(server_.requestsTo("/anthropic/v1/models").size(), 2u);

    std::vector<ScriptedAnswer> pages;
    // 150 pages are ready, each with its own token, so a stop at 100 comes from the client and not
    // from the server running out.
    for (int i = 0; i < 150; ++i)
        pages.push_back(ScriptedAnswer::json(
            200, QByteArray(R"({"models":[{"name":"models/gemini-)") + QByteArray::number(i) +
                     R"(","supportedGenerationMethods":["generateContent"]}],"nextPageToken":"t)" +
                     QByteArray::number(i) + "\"}"));
    server_.script("GET", "/gemini/v1beta/models", pages);
    test::Awaited<Models> gemini;
    client->geminiModels("k", gemini.done());
    // Each page needs the token of the one before, so the 100 requests run one after another and
    // get a longer limit.
    ASSERT_TRUE(gemini.wait(60));
    ASSERT_TRUE(gemini.result());
    EXPECT_EQ(gemini.result()->size(), 100);
    const auto requests = server_.requestsTo("/gemini/v1beta/models");
    ASSERT_EQ(requests.size(), 100u);
    // The second request is the first to carry a token, the "t0" that page 0 returned.
    EXPECT_EQ(requests[1].query,
              (QList<std::pair<QString, QString>>{{"pageSize", "1000"}, {"pageToken", "t0"}}));
}

}  // namespace
}  // namespace qm
