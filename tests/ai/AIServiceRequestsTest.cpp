/*
 * Checks what the AI service client puts on the wire. Each case starts one operation against its
 * own fake provider, waits for it to end, and compares the recorded requests, in order, with the
 * expected method, path, query, headers and JSON body. Results are ignored there, since only the
 * outgoing side counts. A second test checks that identifiers unfit for a URL path are refused
 * without any request.
 */
#include <QJsonArray>

#include "AIClientFixture.h"

namespace qm {
namespace {

using test::ScriptedAnswer;

// The query is a list, so its order and full contents have to match. Headers are only a subset:
// ones not named here may be sent without failing the case.
struct ExpectedRequest {
    QByteArray method;
    QString path;
    QList<std::pair<QString, QString>> query;
    QMap<QByteArray, QByteArray> headers;  // each must be sent with exactly this value
    // Null means that the request must have an empty body, as with the GET listings.
    const char* body = nullptr;            // the JSON object sent, when there is a body
};

const QString kKey = QStringLiteral("sk-requests\r\n");  // travels without its line break
// The value expected in the key headers. The carriage return and line feed at the end of kKey
// would end the header line early if they were sent.
const QByteArray kSent = "sk-requests";
// Has no content type, because the GET listing without a body shares it.
const QMap<QByteArray, QByteArray> kAnthropic{{"x-api-key", kSent},
                                              {"anthropic-version", "2023-06-01"}};
const QMap<QByteArray, QByteArray> kGeminiPost{{"x-goog-api-key", kSent},
                                               {"content-type", "application/json"}};
const QMap<QByteArray, QByteArray> kAudioPost{
    {"xi-api-key", kSent}, {"content-type", "application/json"}, {"accept", "audio/mpeg"}};

using AIServiceRequestsTest = test::AIClientTest;

struct Case {
    const char* name;
    // The callback passed in must be called once the operation is over, whatever its result, as
    // the test loop waits for it.
    std::function<void(AIServiceClient&, std::function<void()>)> start;
    // One entry for each request, in sending order. The count is checked too, so an extra request
    // fails the case.
    std::vector<ExpectedRequest> requests;
    // Method, path and the answers for successive requests there. Left empty where the operation
    // needs no particular answer to send what is expected.
    std::vector<std::tuple<QByteArray, QString, std::vector<ScriptedAnswer>>> scripts = {};
};

// Fits the callback of every operation used here: the generic parameter takes any result type, and
// its value, success or error, is dropped.
auto ended(std::function<void()> end) {
    return [end](auto&&) { end(); };
}

TEST_F(AIServiceRequestsTest, EveryOperationSendsItsMethodPathQueryHeadersAndBody) {
    // The paged listing is the one case with scripted answers. The first says has_more with
    // last_id "m 1&x", so the client must send a second request with that value as after_id. Its
    // ampersand has to be escaped in the URL, or it would split the value in two and the recorded
    // query would differ.
    const std::vector<Case> cases{
        {"anthropic text",
         [](AIServiceClient& c, auto end) {
             c.streamAnthropicText("claude-x", kKey, "sys", "hi", ended(end));
         },
         {{"POST",
           "/anthropic/v1/messages",
           {},
           [] {
               // Adds the header to a copy, in a lambda called on the spot, so the shared constant
               // stays as it is.
               auto h = kAnthropic;
               h.insert("content-type", "application/json");
               return h;
           }(),
           R"({"model":"claude-x","max_tokens":16000,"thinking":{"type":"adaptive"},
               "stream":true,"system":"sys","messages":[{"role":"user","content":"hi"}]})"}}},
        {"gemini text",
         [](AIServiceClient& c, auto end) {
             c.streamGeminiText("gemini-3-pro", kKey, "sys", "hi", ended(end));
         },
         {{"POST",
           "/gemini/v1beta/models/gemini-3-pro:streamGenerateContent",
           {{"alt", "sse"}},
           kGeminiPost,
           R"({"systemInstruction":{"parts":[{"text":"sys"}]},
               "contents":[{"role":"user","parts":[{"text":"hi"}]}],
               "generationConfig":{"maxOutputTokens":32000}})"}}},
        {"anthropic models, two pages",
         [](AIServiceClient& c, auto end) { c.anthropicModels(kKey, ended(end)); },
         {{"GET", "/anthropic/v1/models", {{"limit", "100"}}, kAnthropic},
          {"GET", "/anthropic/v1/models", {{"limit", "100"}, {"after_id", "m 1&x"}}, kAnthropic}},
         {{"GET",
           "/anthropic/v1/models",
           {ScriptedAnswer::json(200, R"({"data":[],"has_more":true,"last_id":"m 1&x"})"),
            ScriptedAnswer::json(200, R"({"data":[],"has_more":false})")}}}},
        {"gemini models",
         [](AIServiceClient& c, auto end) { c.geminiModels(kKey, ended(end)); },
         {{"GET", "/gemini/v1beta/models", {{"pageSize", "1000"}}, {{"x-goog-api-key", kSent}}}}},
        {"audio service models",
         [](AIServiceClient& c, auto end) { c.elevenLabsModels(kKey, ended(end)); },
         {{"GET", "/elevenlabs/v1/models", {}, {{"xi-api-key", kSent}}}}},
        {"audio service voices",
         [](AIServiceClient& c, auto end) { c.elevenLabsVoices(kKey, ended(end)); },
         {{"GET", "/elevenlabs/v1/voices", {}, {{"xi-api-key", kSent}}}}},
        {"image",
         [](AIServiceClient& c, auto end) {
             c.geminiGenerateImage("gemini-3-pro-image-preview", kKey, "a cat", "16:9", ended(end));
         },
         {{"POST",
           "/gemini/v1beta/models/gemini-3-pro-image-preview:generateContent",
           {},
           kGeminiPost,
           R"({"contents":[{"role":"user","parts":[{"text":"a cat"}]}],
               "generationConfig":{"responseModalities":["TEXT","IMAGE"],
                                   "imageConfig":{"aspectRatio":"16:9"}}})"}}},
        {"speech",
         [](AIServiceClient& c, auto end) {
             c.geminiTextToSpeech("gemini-2.5-flash-preview-tts", kKey, "Hello", "Kore",
                                  ended(end));
         },
         {{"POST",
           "/gemini/v1beta/models/gemini-2.5-flash-preview-tts:generateContent",
           {},
           kGeminiPost,
           R"({"contents":[{"role":"user","parts":[{"text":"Hello"}]}],
               "generationConfig":{"responseModalities":["AUDIO"],
               "speechConfig":{"voiceConfig":{"prebuiltVoiceConfig":{"voiceName":"Kore"}}}}})"}}},
        {"sound effect without a duration",
         [](AIServiceClient& c, auto end) {
             // Without a duration the key has to be left out entirely; a null duration_seconds
             // would make the two objects differ.
             c.elevenLabsSoundEffect("boom", std::nullopt, kKey, ended(end));
         },
         {{"POST", "/elevenlabs/v1/sound-generation", {}, kAudioPost, R"({"text":"boom"})"}}},
        {"sound effect of 4.5 s",
         [](AIServiceClient& c, auto end) {
             // The duration travels as a JSON number, 4.5, not as text.
             c.elevenLabsSoundEffect("boom", 4.5, kKey, ended(end));
         },
         {{"POST",
           "/elevenlabs/v1/sound-generation",
           {},
           kAudioPost,
           R"({"text":"boom","duration_seconds":4.5})"}}},
        {"music of 30 s",
         [](AIServiceClient& c, auto end) { c.elevenLabsMusic("calm", 30000, kKey, ended(end)); },
         {{"POST",
           "/elevenlabs/v1/music",
           {{"output_format", "mp3_44100_128"}},
           kAudioPost,
           R"({"prompt":"calm","music_length_ms":30000,"model_id":"music_v1"})"}}},
        {"audio service speech",
         [](AIServiceClient& c, auto end) {
             // The voice identifier becomes the last path segment and the model goes into the
             // body.
             c.elevenLabsTextToSpeech("21m00Tcm4TlvDq8ikWAM", "eleven_v3", "Hi", kKey, ended(end));
         },
         {{"POST",
           "/elevenlabs/v1/text-to-speech/21m00Tcm4TlvDq8ikWAM",
           {},
           kAudioPost,
           R"({"text":"Hi","model_id":"eleven_v3"})"}}},
        {"video without a start image",
         [](AIServiceClient& c, auto end) {
             // A single request is expected, the submission; with no answer scripted for it, the
             // operation has to end there. The instance must carry no image key at all.
             c.veoGenerateVideo("veo-3.1-fast-generate-preview", kKey, "waves", std::nullopt,
                                "16:9", 8, "720p", {}, ended(end));
         },
         {{"POST",
           "/gemini/v1beta/models/veo-3.1-fast-generate-preview:predictLongRunning",
           {},
           kGeminiPost,
           R"({"instances":[{"prompt":"waves"}],
               "parameters":{"aspectRatio":"16:9","durationSeconds":8,"resolution":"720p"}})"}}},
        {"video from a start image",
         [](AIServiceClient& c, auto end) {
             // The four bytes 89 50 4E 47 become iVBORw== in base64: the first three give iVBO,
             // and the last gives Rw with two padding signs.
             c.veoGenerateVideo("veo-3.1-generate-preview", kKey, "waves", QByteArray("\x89PNG"),
                                "9:16", 4, "1080p", {}, ended(end));
         },
         {{"POST",
           "/gemini/v1beta/models/veo-3.1-generate-preview:predictLongRunning",
           {},
           kGeminiPost,
           R"({"instances":[{"prompt":"waves",
                             "image":{"bytesBase64Encoded":"iVBORw==","mimeType":"image/png"}}],
               "parameters":{"aspectRatio":"9:16","durationSeconds":4,"resolution":"1080p"}})"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake for each case, so requests() holds this case's requests alone and index 0
        // is its first.
        test::FakeAIProvider server;
        // The answers must be in place before the operation starts, or the first page would not
        // announce a second one.
        for (const auto& [method, path, answers] : c.scripts) server.script(method, path, answers);
        AIServiceClient client(queue_, test::endpointsAt(server));
        bool done = false;
        c.start(client, [&] { done = true; });
        ASSERT_TRUE(test::processEventsUntil([&] { return done; }, 30));
        // Stops the test on a wrong count, because the loop below indexes both lists.
        ASSERT_EQ(server.requests().size(), c.requests.size());
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            const auto& sent = server.requests()[i];
            const auto& expected = c.requests[i];
            EXPECT_EQ(sent.method, expected.method);
            EXPECT_EQ(sent.path, expected.path);
            EXPECT_EQ(sent.query, expected.query);
            // Uses an explicit iterator because a range-for over a QMap yields the values without
            // their keys. White space around a sent value is dropped before the comparison.
            for (auto header = expected.headers.begin(); header != expected.headers.end(); ++header)
                EXPECT_EQ(sent.headers.value(header.key()).trimmed(), header.value())
                    << header.key().toStdString();
            // Both sides are parsed first, so key order and the white space in the raw strings
            // play no part, while a missing, extra or differently typed key still fails.
            if (expected.body)
                EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
                          QJsonDocument::fromJson(expected.body).object())
                    << sent.body.toStdString();
            else
                EXPECT_TRUE(sent.body.isEmpty());
        }
    }
}

// A slash or two dots would reach another path, a question mark would start a query, and an empty
// identifier would leave a gap in the path. The last one has a letter outside ASCII and is refused
// likewise. Models and voices get the same message.
TEST_F(AIServiceRequestsTest, IdentifiersThatWouldChangeThePathAreRefusedBeforeSending) {
    auto client = makeClient();
    for (const QString& id : {QString("../secret"), QString("a/b"), QString("m?x=1"), QString(".."),
                              QString(""), QString("mødel")}) {
        SCOPED_TRACE(id.toStdString());
        test::Awaited<AITextResult> text;
        // All three calls start before any is waited for, which works because each has its own
        // Awaited.
        client->streamGeminiText(id, "key", "s", "p", text.done());
        test::Awaited<AIImageResult> image;
        client->geminiGenerateImage(id, "key", "p", "1:1", image.done());
        test::Awaited<QByteArray> speech;
        client->elevenLabsTextToSpeech(id, "eleven_v3", "t", "key", speech.done());
        // The comma operator makes each wait finish before its error text is read; otherwise the
        // text could be taken before the callback has run.
        for (const QString& error :
             {(text.wait(), text.errorText()), (image.wait(), image.errorText()),
              (speech.wait(), speech.errorText())})
            EXPECT_EQ(error, "Network error: Not a valid model or voice identifier.");
    }
    // Checked once after the loop: none of the identifiers led to a request through any of the
    // three operations.
    EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace qm
