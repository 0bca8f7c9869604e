/*
 * Builds ready-made answers for the fake AI server, along with helpers for picture data and for
 * reading a recorded request. Each answer function only fills a ScriptedAnswer; nothing is sent
 * until the server is given it as a script and a matching request arrives.
 */
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FakeAIProvider.h"

// The answers the scripted AI services give, as the real services frame them.

namespace qm::test {

// The whole body is one piece, so the pause falls between the body and the end of the answer.
inline ScriptedAnswer eventStream(const QByteArray& body, int pauseMs = 0) {
    ScriptedAnswer answer{200, {{"Content-Type", "text/event-stream"}}, {body}};
    answer.pauseMs = pauseMs;
    return answer;
}

// An answer of the text model: `text` with the token counts.
inline ScriptedAnswer textAnswer(const QString& text, int input = 1200, int output = 3400) {
    // The text passes through QJsonDocument so that quotes and line breaks are escaped; a raw line
    // break would split the data line. The blank line after each event ends it.
    const QJsonObject delta{{"type", "content_block_delta"},
                            {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}};
    return eventStream(
        "data: {\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":" +
        QByteArray::number(input) +
        "}}}\n\ndata: " + QJsonDocument(delta).toJson(QJsonDocument::Compact) +
        "\n\ndata: {\"type\":\"message_delta\",\"usage\":{\"output_tokens\":" +
        QByteArray::number(output) + "}}\n\n");
}

// A Gemini answer carrying `data` inline, with the token counts.
inline ScriptedAnswer inlineAnswer(const QByteArray& data, const QString& mimeType,
                                   int promptTokens = 12, int candidateTokens = 1290) {
    // JSON cannot hold raw bytes, so the data travels as base64 text.
    const QJsonObject part{
        {"inlineData", QJsonObject{{"mimeType", mimeType}, {"data", QString(data.toBase64())}}}};
    const QJsonObject answer{
        {"candidates",
         QJsonArray{QJsonObject{{"content", QJsonObject{{"parts", QJsonArray{part}}}}}}},
        {"usageMetadata", QJsonObject{{"promptTokenCount", promptTokens},
                                      {"candidatesTokenCount", candidateTokens}}}};
    return ScriptedAnswer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// The type is audio/mpeg whatever the bytes are.
inline ScriptedAnswer bytesAnswer(const QByteArray& bytes) {
    return {200, {{"Content-Type", "audio/mpeg"}}, {bytes}};
}

// A 64 by 36 picture in one colour, encoded in memory. A format Qt cannot write gives an empty
// array.
inline QByteArray pictureBytes(const char* format, QColor colour = Qt::red) {
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A body that is not a JSON object gives an empty object.
inline QJsonObject bodyOf(const AIRecordedRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

}  // namespace qm::test
