/*
 * Turns each AI error into the sentence the operator reads, and digs the service's own message out
 * of a failed answer. The overload for the AIError variant visits the held alternative and passes
 * it to the matching overload or member. The two body readers return nullopt when the expected
 * shape is absent, so that the caller can fall back to the raw text.
 */
#include "ai/AIError.h"

#include <QJsonDocument>

namespace qm {

QString AIOverlayError::description() const {
    switch (kind) {
        case Kind::http:
            // The status goes in first and the message last, so a "%1" or "%2" inside the
            // service's text is left as it stands.
            return QStringLiteral("AI provider error (%1): %2").arg(status).arg(message);
        case Kind::transport:
            return QStringLiteral("Network error: ") + message;
        case Kind::missingKey:
            return QStringLiteral("No API key set for this provider. Add one in Setup → AI.");
        case Kind::noHTML:
            return QStringLiteral(
                "The model didn't return usable HTML (it may have run out of output budget or "
                "returned only reasoning). Try again, simplify the prompt, or pick a different "
                "model.");
    }
    // Reached only by a value outside the enumeration; leaving out a default case lets the
    // compiler warn when a new kind has no text.
    return {};
}

QString description(AIImageError error) {
    switch (error) {
        case AIImageError::unsupportedProvider:
            return QStringLiteral(
                "This provider has no image models. Pick Gemini (Nano Banana) in Setup → AI.");
        case AIImageError::noImage:
            return QStringLiteral(
                "The model didn't return an image. Try a different prompt or model.");
    }
    return {};
}

QString description(VeoError error) {
    switch (error) {
        case VeoError::noVideo:
            return QStringLiteral("Veo finished but returned no video.");
        case VeoError::timedOut:
            return QStringLiteral(
                "Veo is taking too long — try again or a shorter/faster setting.");
    }
    return {};
}

QString description(const AIError& error) {
    return std::visit(
        [](const auto& e) -> QString {
            // The two enum alternatives have no member functions, so they go to the free overloads
            // above; the structs bring their own description().
            if constexpr (std::is_enum_v<std::decay_t<decltype(e)>>)
                return qm::description(e);
            else
                return e.description();
        },
        error);
}

std::optional<QString> apiErrorMessage(const std::optional<QJsonObject>& body) {
    if (!body || body->isEmpty()) return std::nullopt;
    const QJsonValue error = body->value("error");
    if (!error.isObject()) return std::nullopt;
    const QJsonValue message = error.toObject().value("message");
    if (!message.isString()) return std::nullopt;
    return message.toString();
}

std::optional<QString> elevenLabsErrorMessage(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    const QJsonValue detail = document.object().value("detail");
    if (detail.isObject()) {
        const QJsonValue message = detail.toObject().value("message");
        if (message.isString()) return message.toString();
        return std::nullopt;
    }
    if (detail.isString()) return detail.toString();
    return std::nullopt;
}

}  // namespace qm
