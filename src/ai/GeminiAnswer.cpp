/*
 * Parses a complete answer body into token counts and at most one decoded attachment. Missing or
 * mistyped members read as empty objects or zero counts along the way, so a malformed body still
 * yields a result, only without inline data.
 */
#include "ai/GeminiAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ai/TextStreamEvents.h"

namespace qm {
namespace {

// The camel-case key wins whenever it is present, even with a null value; the snake-case key is
// read only in its absence.
QJsonValue memberOr(const QJsonObject& object, const char* camel, const char* snake) {
    return object.contains(QLatin1String(camel)) ? object.value(QLatin1String(camel))
                                                 : object.value(QLatin1String(snake));
}

}  // namespace

GeminiAnswer readGeminiAnswer(const QByteArray& body) {
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    GeminiAnswer result;
    const QJsonObject usage = answer.value("usageMetadata").toObject();
    result.inputTokens = jsonInteger(usage.value("promptTokenCount")).value_or(0);
    result.outputTokens = jsonInteger(usage.value("candidatesTokenCount")).value_or(0);

    const QJsonArray candidates = answer.value("candidates").toArray();
    // The token counts are read before this return, so an answer without candidates still reports
    // its usage.
    if (candidates.isEmpty()) return result;
    const QJsonArray parts =
        candidates.first().toObject().value("content").toObject().value("parts").toArray();
    for (const QJsonValue& part : parts) {
        const QJsonValue inlineValue = memberOr(part.toObject(), "inlineData", "inline_data");
        if (!inlineValue.isObject()) continue;
        const QJsonObject inlineObject = inlineValue.toObject();
        if (!inlineObject.value("data").isString()) continue;
        auto decoded =
            QByteArray::fromBase64Encoding(inlineObject.value("data").toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        // A part with broken Base64 is passed over, so a later valid part can still be taken.
        if (!decoded) continue;
        const QJsonValue mime = memberOr(inlineObject, "mimeType", "mime_type");
        result.inlineData = GeminiAnswer::Inline{
            *decoded, mime.isString() ? std::optional<QString>(mime.toString()) : std::nullopt};
        break;
    }
    return result;
}

}  // namespace qm
