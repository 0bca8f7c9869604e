/*
 * Feeds scripted event streams through the client's streaming calls and compares the final text,
 * token counts or error. The first test crosses each stream with each way of cutting its bytes,
 * since a network may break them anywhere and the result must not depend on it. The second covers
 * the size limits and a connection that ends too early. Both script the answer before they start
 * the call, then wait on the event loop for the one final result.
 */
#include "AIClientFixture.h"

namespace qm {
namespace {

using test::ScriptedAnswer;
using AIEventStreamTest = test::AIClientTest;
using TextResult = tl::expected<AITextResult, AIError>;

enum class Service { anthropic, gemini };

// A stream as raw bytes, with the text, input tokens and output tokens it must give, or the error
// that replaces them.
struct Stream {
    const char* name;
    Service service;
    QByteArray bytes;
    TextResult expected;
};

const QString kAnthropicPath = "/anthropic/v1/messages";
// The model name is part of the path, so it must match the one passed to streamGeminiText.
const QString kGeminiPath = "/gemini/v1beta/models/gemini-x:streamGenerateContent";

// Later usage numbers replace earlier ones and are not added: output goes from 3 to 850 for
// Anthropic and from 400 to 700 for Gemini, while Gemini's 900 input tokens stay because the
// second chunk does not mention them. Thinking text and any candidate after the first are left
// out.
std::vector<Stream> streams() {
    // [DONE] does not end the reading, lines that are not JSON objects are skipped, and a last
    // line without a line end still counts. An error event discards the text before and after it,
    // and the expected error has status 0 even where the chunk itself says 503.
    return {
        {"anthropic deltas, thinking and usage (CR LF)", Service::anthropic,
         "event: message_start\r\n"
         R"(data: {"type":"message_start","message":{"usage":{"input_tokens":1200,"output_tokens":3}}})"
         "\r\n\r\n: ping\r\n"
         R"(data: {"type":"content_block_delta","delta":{"type":"thinking_delta","thinking":"hm"}})"
         "\r\n"
         R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"Caf"}})"
         "\r\n"
         R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"é €"}})"
         "\r\n"
         R"(data: {"type":"message_delta","usage":{"output_tokens":850}})"
         "\r\n",
         AITextResult{"Café €", 1200, 850}},
        {"no space after data:, [DONE] and lines after it (LF)", Service::anthropic,
         R"(data:{"type":"content_block_delta","delta":{"type":"text_delta","text":"a"}})"
         "\ndata: [DONE]\ndata: not json\ndata: [1,2]\n"
         R"(data: {"type":"ping"})"
         "\n"
         R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"ü"}})",
         AITextResult{"aü", 0, 0}},
        {"gemini thoughts and usage (CR)", Service::gemini,
         R"(data: {"candidates":[{"content":{"parts":[{"text":"x","thought":true},{"text":"Grüße"}]}}],)"
         R"("usageMetadata":{"promptTokenCount":900,"candidatesTokenCount":400,"thoughtsTokenCount":250}})"
         "\r"
         R"(data: {"candidates":[{"content":{"parts":[{"text":"!"}]}},{"content":{"parts":[{"text":"no"}]}}],)"
         R"("usageMetadata":{"candidatesTokenCount":700}})"
         "\r",
         AITextResult{"Grüße!", 900, 700}},
        {"no text at all", Service::anthropic,
         R"(data: {"type":"message_start","message":{"usage":{"input_tokens":5,"output_tokens":1}}})"
         "\r\n",
         AITextResult{"", 5, 1}},
        {"an error event inside the stream", Service::anthropic,
         R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"<html>"}})"
         "\r\nevent: error\n"
         R"(data: {"type":"error","error":{"type":"overloaded_error","message":"Overloaded – later"}})"
         "\r\n"
         R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"more"}})"
         "\n",
         tl::unexpected(AIError(AIOverlayError::http(0, "Overloaded – later")))},
        {"a gemini error chunk", Service::gemini,
         R"(data: {"candidates":[{"content":{"parts":[{"text":"half"}]}}]})"
         "\n"
         R"(data: {"error":{"code":503,"message":"The model is overloaded"}})"
         "\n",
         tl::unexpected(AIError(AIOverlayError::http(0, "The model is overloaded")))},
    };
}

struct Splitting {
    const char* name;
    std::function<QList<QByteArray>(const QByteArray&)> split;
};

// A position at or beyond either end gives one whole piece, so no piece is empty. In chunked
// transfer coding a chunk of length zero would end the body.
QList<QByteArray> splitAt(const QByteArray& bytes, qsizetype at) {
    if (at <= 0 || at >= bytes.size()) return {bytes};
    return {bytes.left(at), bytes.mid(at)};
}

// The cuts fall where a reader must keep state between pieces: within the field name ("dat" and
// "a:"), within a line end and within a character.
std::vector<Splitting> splittings() {
    return {
        {"whole", [](const QByteArray& b) { return QList<QByteArray>{b}; }},
        {"one byte at a time",
         [](const QByteArray& b) {
             QList<QByteArray> pieces;
             for (char c : b) pieces.append(QByteArray(1, c));
             return pieces;
         }},
        {"inside data:", [](const QByteArray& b) { return splitAt(b, b.indexOf("data:") + 3); }},
        {"between CR and LF",
         [](const QByteArray& b) {
             // The first piece ends with CR and the next begins with LF, which together must count
             // as one line end. Streams without CR LF stay whole.
             const qsizetype crlf = b.indexOf("\r\n");
             return crlf < 0 ? QList<QByteArray>{b} : splitAt(b, crlf + 1);
         }},
        {"inside a multi-byte character",
         [](const QByteArray& b) {
             // In UTF-8 a byte from 0xC0 up starts a multi-byte character. The cut comes right
             // after it, so "é" arrives as C3 and then A9.
             for (qsizetype i = 0; i < b.size(); ++i)
                 if (std::uint8_t(b[i]) >= 0xC0) return splitAt(b, i + 1);
             return QList<QByteArray>{b};
         }},
    };
}

TEST_F(AIEventStreamTest, EveryStreamReadsTheSameHoweverItsBytesArrive) {
    auto client = makeClient();
    for (const Stream& stream : streams()) {
        for (const Splitting& splitting : splittings()) {
            SCOPED_TRACE(std::string(stream.name) + ", " + splitting.name);
            ScriptedAnswer answer;
            answer.headers = {{"Content-Type", "text/event-stream"}};
            answer.pieces = splitting.split(stream.bytes);
            // With many pieces the pause is short: 400 single bytes wait about 0.4 s in all, where
            // 30 ms each would take 12 s.
            answer.pauseMs = answer.pieces.size() > 2 ? 1 : 30;
            answer.framing = ScriptedAnswer::Framing::chunked;
            test::Awaited<AITextResult> text;
            if (stream.service == Service::anthropic) {
                server_.script("POST", kAnthropicPath, answer);
                client->streamAnthropicText("claude", "key", "s", "p", text.done());
            } else {
                server_.script("POST", kGeminiPath, answer);
                client->streamGeminiText("gemini-x", "key", "s", "p", text.done());
            }
            ASSERT_TRUE(text.wait());
            if (stream.expected) {
                ASSERT_TRUE(text.result()) << text.errorText().toStdString();
                EXPECT_EQ(*text.result(), *stream.expected);
            } else {
                // errorText() gives "(no error)" after a success, so an unexpected success fails
                // here too.
                EXPECT_EQ(text.errorText(), description(stream.expected.error()));
            }
        }
    }
}

TEST_F(AIEventStreamTest, OverLongLinesAndStreamsAreRefusedAndACutStreamGivesNoText) {
    auto client = makeClient();
    const QByteArray delta =
        R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"a"}})"
        "\n";
    struct Case {
        const char* name;
        ScriptedAnswer answer;
        QString error;
    };
    ScriptedAnswer longLine;
    // "data: " has 6 bytes and 1048571 follow, which makes 1048577: one byte over 1 MiB, without
    // the line feed. The valid deltas around it must not turn into a result.
    longLine.pieces = {delta, "data: " + QByteArray((1 << 20) + 1 - 6, 'x') + "\n", delta};
    longLine.framing = ScriptedAnswer::Framing::untilClose;
    ScriptedAnswer longStream;
    // Each line is about half a MiB and so within the line limit, but 66 of them make 34603206
    // bytes, more than the 33554432 of 32 MiB. They are comment lines, so size counts even where
    // there is no data.
    for (int i = 0; i < 66; ++i) longStream.pieces.append(": " + QByteArray(1 << 19, 'y') + "\n");
    longStream.framing = ScriptedAnswer::Framing::untilClose;
    // Only one short delta is sent; the declared 40000000 bytes alone are enough for the refusal.
    ScriptedAnswer declaredTooLong{200, {{"Content-Length", "40000000"}}, {delta}, 0};
    declaredTooLong.framing = ScriptedAnswer::Framing::untilClose;
    // Both deltas are complete when the connection breaks, yet the outcome must be an error and
    // not the partial text "aa".
    ScriptedAnswer cut{200, {}, {delta, delta}, 0};
    cut.kind = ScriptedAnswer::Kind::cutShort;
    const std::vector<Case> cases{
        {"a line of 1 MiB and one byte", longLine,
         "Network error: The service's answer is too large."},
        {"a stream over 32 MiB", longStream, "Network error: The service's answer is too large."},
        {"a declared length over 32 MiB", declaredTooLong,
         "Network error: The service's answer is too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.script("POST", kAnthropicPath, c.answer);
        test::Awaited<AITextResult> text;
        client->streamAnthropicText("claude", "key", "s", "p", text.done());
        ASSERT_TRUE(text.wait());
        EXPECT_EQ(text.errorText(), c.error);
    }

    server_.script("POST", kAnthropicPath, cut);
    test::Awaited<AITextResult> text;
    client->streamAnthropicText("claude", "key", "s", "p", text.done());
    ASSERT_TRUE(text.wait());
    ASSERT_FALSE(text.result());
    EXPECT_TRUE(std::holds_alternative<NetworkError>(text.result().error()))
        << text.errorText().toStdString();
}

}  // namespace
}  // namespace qm
