#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace qm {

// What a Gemini generateContent answer holds for the image and speech clients: the first
// candidate's first inline data that is strict Base64, and the token counts.
struct GeminiAnswer {
    struct Inline {
        QByteArray data;
        std::optional<QString> mimeType;
    };
    std::optional<Inline> inlineData;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
};

// An answer that is not a JSON object reads as an empty one.
GeminiAnswer readGeminiAnswer(const QByteArray& body);

}  // namespace qm
