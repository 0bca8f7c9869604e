/*
 * Drives the AI service client against a local fake provider that fails in scripted ways, and
 * checks the error text each operation hands its caller. A table of operations is crossed with a
 * table of failures: each pair scripts the fake, starts the operation and compares the reported
 * text with the one expected for that style of operation. At the end the table's error texts, the
 * log lines and the files written are searched for the API key. A second test checks which server
 * certificates a client accepts.
 */
#include <filesystem>

#include "AIClientFixture.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "TestCertificates.h"

namespace qm {
namespace {

using test::ScriptedAnswer;
using AIServiceFailuresTest = test::AIClientTest;

// The key the fake quotes back in its error bodies; it must never come out again.
const QString kKey = QStringLiteral("sk-LEAKCHECK-0123456789");

// Groups operations by how their failures read. Text drops a line break that the others keep,
// listing hands back a bare NetworkError when the connection is refused, and audioService has its
// own JSON error shape and one extra failure, an empty answer.
enum class Style { text, listing, generation, audioService };

struct Operation {
    const char* name;
    Style style;
    // Together with path, this is where the fake's answer is scripted, so both have to match what
    // the client really sends.
    QByteArray method;
    QString path;
    // The flag tells whether the error held a NetworkError; a success reports false.
    std::function<void(AIServiceClient&, std::function<void(QString, bool network)>)> start;
};

// Adapts the plain report callback to the typed result an operation delivers. R appears only in
// the return type, so each call has to spell it out. A success is reported as "(success)", which
// equals no expected text, so an operation that succeeds here fails the comparison at once instead
// of using up the wait.
template <class R>
AIServiceClient::Done<R> reporting(std::function<void(QString, bool)> report) {
    return [report](tl::expected<R, AIError> result) {
        if (result)
            report("(success)", false);
        else
            report(description(result.error()),
                   std::holds_alternative<NetworkError>(result.error()));
    };
}

std::vector<Operation> operations() {
    return {
        {"anthropic text", Style::text, "POST", "/anthropic/v1/messages",
         [](AIServiceClient& c, auto r) {
             c.streamAnthropicText("claude", kKey, "s", "p", reporting<AITextResult>(r));
         }},
        {"gemini text", Style::text, "POST", "/gemini/v1beta/models/g:streamGenerateContent",
         [](AIServiceClient& c, auto r) {
             c.streamGeminiText("g", kKey, "s", "p", reporting<AITextResult>(r));
         }},
        {"anthropic models", Style::listing, "GET", "/anthropic/v1/models",
         [](AIServiceClient& c, auto r) {
             c.anthropicModels(kKey, reporting<QList<AIModelInfo>>(r));
         }},
        {"gemini models", Style::listing, "GET", "/gemini/v1beta/models",
         [](AIServiceClient& c, auto r) {
             c.geminiModels(kKey, reporting<QList<AIModelInfo>>(r));
         }},
        {"image", Style::generation, "POST", "/gemini/v1beta/models/img:generateContent",
         [](AIServiceClient& c, auto r) {
             c.geminiGenerateImage("img", kKey, "p", "1:1", reporting<AIImageResult>(r));
         }},
        {"speech", Style::generation, "POST", "/gemini/v1beta/models/tts:generateContent",
         [](AIServiceClient& c, auto r) {
             c.geminiTextToSpeech("tts", kKey, "p", "Kore", reporting<AIImageResult>(r));
         }},
        {"video submission", Style::generation, "POST",
         "/gemini/v1beta/models/veo:predictLongRunning",
         [](AIServiceClient& c, auto r) {
             c.veoGenerateVideo("veo", kKey, "p", std::nullopt, "16:9", 8, "720p", {},
                                reporting<QByteArray>(r));
         }},
        {"sound effect", Style::audioService, "POST", "/elevenlabs/v1/sound-generation",
         [](AIServiceClient& c, auto r) {
             c.elevenLabsSoundEffect("boom", std::nullopt, kKey, reporting<QByteArray>(r));
         }},
    };
}

struct Failure {
    const char* name;
    ScriptedAnswer answer;
    // Takes the style because one answer can read differently: the 500 body below loses its line
    // break for text and keeps it for the rest.
    std::function<QString(Style)> expected;
    bool onlyAudioService = false;
};

// Declares a length in the header while the body has just two bytes. With 99999999999 the client
// has to give up on the declared number alone, since that many bytes never arrive.
ScriptedAnswer withLength(QByteArray length) {
    ScriptedAnswer answer{200, {{"Content-Length", length}}, {"{}"}, 0};
    answer.framing = ScriptedAnswer::Framing::untilClose;
    return answer;
}

// Leaves every field but the kind at its default, for failures that have no HTTP answer to
// describe.
ScriptedAnswer ofKind(ScriptedAnswer::Kind kind) {
    ScriptedAnswer answer;
    answer.kind = kind;
    return answer;
}

// In the scripted bodies $KEY marks where the key is quoted, and the expected text has … in that
// place, so these cases prove both that the message gets through and that the key is cut out of
// it. The 422 detail is a list, which yields no message, so the body itself is shown.
std::vector<Failure> failures() {
    return {
        {"401 with a JSON message",
         ScriptedAnswer::json(401, R"({"error":{"message":"Invalid key $KEY."}})"),
         [](Style) { return QString("AI provider error (401): Invalid key …."); }},
        {"500 with lines", ScriptedAnswer::json(500, "oops $KEY\nline two"),
         [](Style style) {
             return style == Style::text ? QString("AI provider error (500): oops …line two")
                                         : QString("AI provider error (500): oops …\nline two");
         }},
        {"422 with a detail list",
         ScriptedAnswer::json(422, R"({"detail":[{"msg":"bad key $KEY"}]})"),
         [](Style) {
             return QString(R"(AI provider error (422): {"detail":[{"msg":"bad key …"}]})");
         }},
        {"not HTTP", ofKind(ScriptedAnswer::Kind::notHttp),
         [](Style) { return QString("Network error: No HTTP response."); }},
        {"silence", ofKind(ScriptedAnswer::Kind::silence),
         [](Style) { return QString("Network error: The request timed out."); }},
        {"a declared length over every bound", withLength("99999999999"),
         [](Style) { return QString("Network error: The service's answer is too large."); }},
        {"200 with no bytes", ScriptedAnswer::json(200, ""),
         [](Style) { return description(AIError(AIImageError::noImage)); }, true},
    };
}

TEST_F(AIServiceFailuresTest, EachClientReportsEachFailureWithoutTheKey) {
    // This and the log capture must exist before the first client runs, because the searches at
    // the end cover what is written and logged from here on.
    test::ScopedDataDir data;
    test::LogCapture log;
    // The silence case ends only through these limits, so they have to be short.
    AITimeouts quick{0.2, 0.2, 0.2};
    std::vector<QString> descriptions;
    for (const Operation& operation : operations()) {
        for (const Failure& failure : failures()) {
            if (failure.onlyAudioService && operation.style != Style::audioService) continue;
            SCOPED_TRACE(std::string(operation.name) + ": " + failure.name);
            // The audio service's own error body.
            ScriptedAnswer answer = failure.answer;
            // Only the shape changes: the message moves from error to detail, so the same expected
            // text holds for every style.
            if (operation.style == Style::audioService && answer.status == 401)
                answer.pieces = {R"({"detail":{"message":"Invalid key $KEY."}})"};
            server_.script(operation.method, operation.path, answer);
            auto client = makeClient(quick);
            std::optional<QString> error;
            operation.start(*client, [&](QString text, bool) { error = text; });
            // An ASSERT, because the next line dereferences error, which is empty until the
            // callback has run.
            ASSERT_TRUE(test::processEventsUntil([&] { return error.has_value(); }, 30));
            EXPECT_EQ(*error, failure.expected(operation.style));
            descriptions.push_back(*error);
        }

        SCOPED_TRACE(std::string(operation.name) + ": a refused port");
        AIEndpoints closed;
        const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1").arg(test::closedLoopbackPort()));
        closed.anthropic = closed.gemini = closed.elevenlabs = nowhere;
        AIServiceClient client(queue_, closed, quick);
        std::optional<std::pair<QString, bool>> error;
        operation.start(client, [&](QString text, bool network) { error = {text, network}; });
        ASSERT_TRUE(test::processEventsUntil([&] { return error.has_value(); }, 30));
        // Listings pass the NetworkError through, while the other operations report a refused
        // connection as an error of another type. Only the ending of the text is compared, since
        // such an error can put a prefix before the socket's own words.
        EXPECT_EQ(error->second, operation.style == Style::listing);
        EXPECT_TRUE(error->first.endsWith("Connection refused")) << error->first.toStdString();
    }
    for (const QString& text : descriptions) EXPECT_FALSE(text.contains(kKey));
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find(kKey.toStdString()), std::string::npos) << line;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data.path())) {
        // The walk also yields directories, which have no contents to search.
        if (entry.is_regular_file()) {
            EXPECT_EQ(test::readFile(entry.path()).find(kKey.toStdString()), std::string::npos);
        }
    }
}

// Two servers give the same valid answer and differ in their certificates: one comes from a test
// authority, the other is self-signed. The first client is given that authority and gets its
// listing; the second must fail.
TEST_F(AIServiceFailuresTest, ATestCertificateAuthorityIsTrustedAndNothingElse) {
    auto certificates = test::makeTestCertificates(false);
    auto selfSigned = test::makeTestCertificates(true);
    ASSERT_TRUE(certificates && selfSigned);
    test::FakeAIProvider trusted(certificates->certificate, certificates->key);
    test::FakeAIProvider untrusted(selfSigned->certificate, selfSigned->key);
    for (auto* server : {&trusted, &untrusted}) {
        server->script("GET", "/gemini/v1beta/models",
                       ScriptedAnswer::json(200, R"({"models":[{"name":"models/gemini-3-pro",
                           "supportedGenerationMethods":["generateContent"]}]})"));
    }
    AIEndpoints endpoints = test::endpointsAt(trusted);
    endpoints.caCertificates =
        QSslCertificate::fromPath(QString::fromStdString(certificates->ca.string()));
    AIServiceClient client(queue_, endpoints);
    test::Awaited<QList<AIModelInfo>> models;
    client.geminiModels("key", models.done());
    ASSERT_TRUE(models.wait());
    ASSERT_TRUE(models.result()) << models.errorText().toStdString();
    EXPECT_EQ(models.result()->size(), 1);

    // Replaces the whole object, so the authority set above is not carried over to the second
    // client.
    endpoints = test::endpointsAt(untrusted);
    AIServiceClient refusing(queue_, endpoints);
    test::Awaited<QList<AIModelInfo>> refused;
    refusing.geminiModels("key", refused.done());
    ASSERT_TRUE(refused.wait());
    EXPECT_FALSE(refused.result());
    // The connection has to fail before HTTP starts: no request, and so no key, reached the
    // server.
    EXPECT_TRUE(untrusted.requests().empty());
}

}  // namespace
}  // namespace qm
