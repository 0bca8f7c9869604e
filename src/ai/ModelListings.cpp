/*
 * Converts the model and voice listings of three services into the application's own lists.
 * Entries without a string identifier are skipped, and a missing display name falls back to the
 * identifier. The two paged readers also return a cursor, which stays empty on the last page. The
 * audio service's readers return nullopt instead of an empty list, and the fixed lists at the end
 * have the same element types.
 */
#include "ai/ModelListings.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qm {
namespace {

QString stringOr(const QJsonObject& object, const char* key, const QString& fallback) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

}  // namespace

ModelPage anthropicModelsPage(const QJsonObject& page) {
    ModelPage result;
    for (const QJsonValue& entry : page.value("data").toArray()) {
        const QJsonObject model = entry.toObject();
        if (!model.value("id").isString()) continue;
        const QString id = model.value("id").toString();
        // The three flags stand for image, audio and video, in that order; a text model has all of
        // them false.
        result.models.append({id, stringOr(model, "display_name", id), false, false, false});
    }
    // Both members must agree: without a Boolean true in "has_more", a "last_id" alone does not
    // lead to another page.
    if (page.value("has_more") == QJsonValue(true) && page.value("last_id").isString())
        result.next = page.value("last_id").toString();
    return result;
}

ModelPage geminiModelsPage(const QJsonObject& page) {
    ModelPage result;
    for (const QJsonValue& entry : page.value("models").toArray()) {
        const QJsonObject model = entry.toObject();
        if (!model.value("name").isString()) continue;
        QString id = model.value("name").toString();
        // Cuts the seven characters of the prefix, so "models/abc" becomes "abc"; a name without
        // it is kept whole.
        if (id.startsWith(QLatin1String("models/"))) id = id.mid(7);
        QStringList methods;
        for (const QJsonValue& method : model.value("supportedGenerationMethods").toArray())
            if (method.isString()) methods.append(method.toString());
        const QString lower = id.toLower();
        auto has = [&](const char* part) { return lower.contains(QLatin1String(part)); };
        const bool isImage = has("image"), isAudio = has("tts"), isVideo = has("veo");
        // The exclusions apply to the text role only. A name with "imagen" is not text, yet it is
        // kept as an image model because it also contains "image"; a name with "embedding" and no
        // media marker is dropped.
        const bool isText = methods.contains(QStringLiteral("generateContent")) &&
                            !has("embedding") && !has("tts") && !has("aqa") && !has("imagen");
        if (!isText && !isImage && !isAudio && !isVideo) continue;
        result.models.append({id, stringOr(model, "displayName", id), isImage, isAudio, isVideo});
    }
    const QJsonValue token = page.value("nextPageToken");
    // An empty token counts as no further page.
    if (token.isString() && !token.toString().isEmpty()) result.next = token.toString();
    return result;
}

std::optional<QList<AIModelInfo>> elevenLabsModelList(const QByteArray& answer) {
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (!document.isArray()) return std::nullopt;
    QList<AIModelInfo> models;
    for (const QJsonValue& entry : document.array()) {
        // An entry that is not an object rejects the whole answer, while an object lacking the
        // identifier or the speech capability is merely skipped.
        if (!entry.isObject()) return std::nullopt;
        const QJsonObject model = entry.toObject();
        if (!model.value("model_id").isString() ||
            model.value("can_do_text_to_speech") != QJsonValue(true))
            continue;
        const QString id = model.value("model_id").toString();
        models.append({id, stringOr(model, "name", id), false, true, false});
    }
    if (models.isEmpty()) return std::nullopt;
    return models;
}

// A "voices" member that is missing or not an array reads as an empty array and so ends in nullopt
// too.
std::optional<QList<AIVoice>> elevenLabsVoiceList(const QJsonObject& answer) {
    QList<AIVoice> voices;
    for (const QJsonValue& entry : answer.value("voices").toArray()) {
        const QJsonObject voice = entry.toObject();
        if (!voice.value("voice_id").isString()) continue;
        const QString id = voice.value("voice_id").toString();
        voices.append({id, stringOr(voice, "name", id)});
    }
    if (voices.isEmpty()) return std::nullopt;
    return voices;
}

QList<AIModelInfo> fallbackElevenLabsModels() {
    return {{"eleven_v3", "Eleven v3", false, true, false},
            {"eleven_multilingual_v2", "Multilingual v2", false, true, false},
            {"eleven_flash_v2_5", "Flash v2.5", false, true, false},
            {"eleven_turbo_v2_5", "Turbo v2.5", false, true, false}};
}

QList<AIVoice> fallbackElevenLabsVoices() {
    return {{"21m00Tcm4TlvDq8ikWAM", "Rachel"}, {"AZnzlk1XvdvUeBnXmlld", "Domi"},
            {"EXAVITQu4vr4xnSDxMaL", "Bella"},  {"ErXwobaYiN019PkySvjV", "Antoni"},
            {"pNInz6obpgDQGcFmaJgB", "Adam"},   {"29vD33N1CtxCmqQRPOHJ", "Drew"}};
}

}  // namespace qm
