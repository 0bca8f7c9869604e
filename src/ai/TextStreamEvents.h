#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "ai/AIError.h"

namespace qm {

// What a streamed text answer has brought so far.
struct AITextResult {
    QString text;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    bool operator==(const AITextResult&) const = default;
};

// The JSON object of one event-stream line: "data:" lines only, "[DONE]" and anything that is
// not a JSON object skipped.
std::optional<QJsonObject> eventStreamData(const QByteArray& line);

// Each rule adds one event to the answer; an event carrying the service's error message ends
// the answer with that message (status 0).
std::optional<AIOverlayError> applyAnthropicEvent(const QJsonObject& event, AITextResult& result);
std::optional<AIOverlayError> applyGeminiChunk(const QJsonObject& chunk, AITextResult& result);

// A JSON integer (not a Boolean, not a fraction).
std::optional<qint64> jsonInteger(const QJsonValue& value);

}  // namespace qm
