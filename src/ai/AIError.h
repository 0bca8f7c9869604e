#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <variant>

namespace qm {

// The error of every AI service client.
struct AIOverlayError {
    enum class Kind { http, transport, missingKey, noHTML };
    Kind kind = Kind::transport;
    int status = 0;   // http only
    QString message;  // http and transport

    static AIOverlayError http(int status, QString message) {
        return {Kind::http, status, std::move(message)};
    }
    static AIOverlayError transport(QString message) {
        return {Kind::transport, 0, std::move(message)};
    }
    static AIOverlayError missingKey() { return {Kind::missingKey, 0, {}}; }
    static AIOverlayError noHTML() { return {Kind::noHTML, 0, {}}; }

    QString description() const;
    bool operator==(const AIOverlayError&) const = default;
};

enum class AIImageError { unsupportedProvider, noImage };
enum class VeoError { noVideo, timedOut };

// The network stack's own failure, its text passed on unchanged.
struct NetworkError {
    QString message;
    QString description() const { return message; }
    bool operator==(const NetworkError&) const = default;
};

using AIError = std::variant<AIOverlayError, AIImageError, VeoError, NetworkError>;

QString description(AIImageError error);
QString description(VeoError error);
QString description(const AIError& error);

// The common error body: "error" → "message" when that is a string.
std::optional<QString> apiErrorMessage(const std::optional<QJsonObject>& body);
// The audio service's: "detail" → "message", or "detail" itself when it is a string.
std::optional<QString> elevenLabsErrorMessage(const QByteArray& body);

}  // namespace qm
