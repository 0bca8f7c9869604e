/*
 * Maps providers, models and voices to and from the forms used outside the code: raw names,
 * display names and JSON objects. The conversions back return nullopt instead of a default, so
 * unknown or damaged input stays distinguishable from a real value.
 */
#include "ai/AIProvider.h"

namespace qm {

QString rawValue(AIProvider provider) {
    switch (provider) {
        case AIProvider::anthropic:
            return QStringLiteral("anthropic");
        case AIProvider::google:
            return QStringLiteral("google");
        case AIProvider::elevenlabs:
            return QStringLiteral("elevenlabs");
    }
    return {};
}

QString displayName(AIProvider provider) {
    switch (provider) {
        case AIProvider::anthropic:
            return QStringLiteral("Claude (Anthropic)");
        case AIProvider::google:
            return QStringLiteral("Gemini (Google)");
        case AIProvider::elevenlabs:
            return QStringLiteral("ElevenLabs");
    }
    return {};
}

// Searches through rawValue(), so the two stay inverse when a provider is added to both the switch
// and kAllAIProviders. The comparison is case-sensitive: "google" is found, "Google" is not.
std::optional<AIProvider> aiProviderFromRaw(const QString& raw) {
    for (AIProvider provider : kAllAIProviders)
        if (rawValue(provider) == raw) return provider;
    return std::nullopt;
}

QJsonObject toJson(const AIModelInfo& model) {
    return {{"id", model.id},
            {"displayName", model.displayName},
            {"isImage", model.isImage},
            {"isAudio", model.isAudio},
            {"isVideo", model.isVideo}};
}

std::optional<AIModelInfo> modelInfoFromJson(const QJsonObject& object) {
    const auto id = object.value("id"), name = object.value("displayName");
    const auto image = object.value("isImage"), audio = object.value("isAudio"),
               video = object.value("isVideo");
    // Checked up front because toString() and toBool() turn a missing or wrongly typed value into
    // "" or false; an "isImage" of 1 rejects the whole object.
    if (!id.isString() || !name.isString() || !image.isBool() || !audio.isBool() || !video.isBool())
        return std::nullopt;
    return AIModelInfo{id.toString(), name.toString(), image.toBool(), audio.toBool(),
                       video.toBool()};
}

QList<AIVoice> geminiVoices() {
    QList<AIVoice> voices;
    for (const char* name : geminiVoiceNames)
        voices.append({QString::fromLatin1(name), QString::fromLatin1(name)});
    return voices;
}

}  // namespace qm
