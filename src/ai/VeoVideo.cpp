/*
 * Finds the video link in an operation's JSON by trying several answer shapes in turn, and prices
 * video by model name.
 */
#include "ai/VeoVideo.h"

#include <QJsonArray>

namespace qm {
namespace {

std::optional<QJsonObject> firstObject(const QJsonValue& value) {
    if (!value.isArray() || value.toArray().isEmpty()) return std::nullopt;
    const QJsonValue first = value.toArray().first();
    if (!first.isObject()) return std::nullopt;
    return first.toObject();
}

// A "video" member that is not an object, or a link that is not a string, gives nullopt, which
// lets the caller try the next shape.
std::optional<QString> videoURI(const QJsonObject& holder) {
    const QJsonValue uri = holder.value("video").toObject().value("uri");
    if (holder.value("video").isObject() && uri.isString()) return uri.toString();
    return std::nullopt;
}

}  // namespace

std::optional<QString> veoVideoURI(const QJsonObject& operation) {
    const QJsonValue response = operation.value("response");
    if (!response.isObject()) return std::nullopt;
    const QJsonValue generated = response.toObject().value("generateVideoResponse");
    if (generated.isObject()) {
        // A first sample without a link does not end the search; control falls through to the
        // predictions.
        if (const auto sample = firstObject(generated.toObject().value("generatedSamples")))
            if (auto uri = videoURI(*sample)) return uri;
    }
    if (const auto prediction = firstObject(response.toObject().value("predictions"))) {
        if (auto uri = videoURI(*prediction)) return uri;
        const QJsonValue plain = prediction->value("videoUri");
        if (plain.isString()) return plain.toString();
    }
    return std::nullopt;
}

double veoCostPerSecond(const QString& model) {
    const QString lower = model.toLower();
    // "lite" is tested before "fast", so a name with both costs 0.04. Eight seconds come to 0.32
    // dollars here and to 2.80 at the default rate.
    if (lower.contains(QLatin1String("lite"))) return 0.04;
    if (lower.contains(QLatin1String("fast"))) return 0.15;
    return 0.35;
}

}  // namespace qm
