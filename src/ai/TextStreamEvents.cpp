/*
 * Decodes single event-stream lines into JSON objects and folds each one into a running
 * AITextResult. Text is appended while token counts are replaced by newer ones, so events must be
 * applied in the order they arrive. Both apply functions look for a service error first and leave
 * the result untouched when they find one; event types they don't know change nothing.
 */
#include "ai/TextStreamEvents.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace qm {

std::optional<qint64> jsonInteger(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // The bound lies just under 2^53, about 9.007e15, up to which a double holds each integer
    // exactly. It also turns away infinity, which passes the truncation test.
    if (std::trunc(number) != number || std::abs(number) > 9.0e15) return std::nullopt;
    return value.toInteger();
}

std::optional<QJsonObject> eventStreamData(const QByteArray& line) {
    if (!line.startsWith("data:")) return std::nullopt;
    QByteArray payload = line.mid(5);
    // Spaces and tabs are trimmed at both ends, so "data:{}" and "data: {}" read alike and the end
    // marker below can be compared exactly.
    qsizetype first = 0, end = payload.size();
    auto blank = [&](qsizetype i) { return payload[i] == ' ' || payload[i] == '\t'; };
    while (first < end && blank(first)) ++first;
    while (end > first && blank(end - 1)) --end;
    payload = payload.mid(first, end - first);
    if (payload == "[DONE]") return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

namespace {
std::optional<AIOverlayError> serviceError(const QJsonObject& event) {
    if (auto message = apiErrorMessage(event)) return AIOverlayError::http(0, *message);
    return std::nullopt;
}
}  // namespace

std::optional<AIOverlayError> applyAnthropicEvent(const QJsonObject& event, AITextResult& result) {
    if (auto error = serviceError(event)) return error;
    const QString type = event.value("type").toString();
    if (type == "message_start") {
        const QJsonObject usage = event.value("message").toObject().value("usage").toObject();
        // A count that is missing or not an integer leaves the earlier value in place.
        if (auto input = jsonInteger(usage.value("input_tokens"))) result.inputTokens = *input;
        if (auto output = jsonInteger(usage.value("output_tokens"))) result.outputTokens = *output;
    } else if (type == "content_block_delta") {
        const QJsonObject delta = event.value("delta").toObject();
        // Deltas of other types add nothing to the text.
        if (delta.value("type").toString() == "text_delta" && delta.value("text").isString())
            result.text += delta.value("text").toString();
    } else if (type == "message_delta") {
        const QJsonObject usage = event.value("usage").toObject();
        // Replaces the count instead of adding to it: 1 from the start event followed by 250 here
        // gives 250. The input count stays as message_start set it.
        if (auto output = jsonInteger(usage.value("output_tokens"))) result.outputTokens = *output;
    }
    return std::nullopt;
}

std::optional<AIOverlayError> applyGeminiChunk(const QJsonObject& chunk, AITextResult& result) {
    if (auto error = serviceError(chunk)) return error;
    const QJsonArray candidates = chunk.value("candidates").toArray();
    if (!candidates.isEmpty() && candidates.first().isObject()) {
        const QJsonArray parts =
            candidates.first().toObject().value("content").toObject().value("parts").toArray();
        for (const QJsonValue& part : parts) {
            const QJsonObject object = part.toObject();
            // Thought parts stay out of the text, though their tokens are counted below.
            if (object.value("thought") == QJsonValue(true)) continue;
            if (object.value("text").isString()) result.text += object.value("text").toString();
        }
    }
    if (chunk.value("usageMetadata").isObject()) {
        const QJsonObject usage = chunk.value("usageMetadata").toObject();
        if (auto input = jsonInteger(usage.value("promptTokenCount"))) result.inputTokens = *input;
        // Thinking tokens count as output: 120 candidate and 30 thought tokens give 150. The sum
        // replaces the one from an earlier chunk.
        result.outputTokens = jsonInteger(usage.value("candidatesTokenCount")).value_or(0) +
                              jsonInteger(usage.value("thoughtsTokenCount")).value_or(0);
    }
    return std::nullopt;
}

}  // namespace qm
