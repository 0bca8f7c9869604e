#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace qm {

// The outside services a key, a model or a voice belongs to, in case order.
enum class AIProvider { anthropic, google, elevenlabs };

inline constexpr std::array<AIProvider, 3> kAllAIProviders{
    AIProvider::anthropic, AIProvider::google, AIProvider::elevenlabs};

QString rawValue(AIProvider provider);
QString displayName(AIProvider provider);
// Only the three lower-case raw values build a provider.
std::optional<AIProvider> aiProviderFromRaw(const QString& raw);

struct AIModelInfo {
    QString id;
    QString displayName;
    bool isImage = false;
    bool isAudio = false;
    bool isVideo = false;

    // What pickers show and lists sort by.
    QString label() const { return displayName.isEmpty() ? id : displayName; }
    bool isText() const { return !isImage && !isAudio && !isVideo; }
    bool operator==(const AIModelInfo&) const = default;
};

QJsonObject toJson(const AIModelInfo& model);
// All five keys are required, each of its own type.
std::optional<AIModelInfo> modelInfoFromJson(const QJsonObject& object);

struct AIVoice {
    QString id;
    QString name;
    bool operator==(const AIVoice&) const = default;
};

// The prebuilt voices of the Gemini speech models; the first is the fallback voice.
inline constexpr std::array<const char*, 10> geminiVoiceNames{
    "Kore", "Puck", "Charon", "Aoede", "Leda", "Orus", "Zephyr", "Fenrir", "Callirrhoe", "Autonoe"};

QList<AIVoice> geminiVoices();

}  // namespace qm
