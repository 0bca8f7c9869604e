/*
 * Splits a camera URL into the host and port to connect to, the user information and the URL to
 * send in requests. The host is filled in last, after the checks have passed, so an early return
 * leaves it empty and marks the URL as unusable.
 */
#include "sources/rtsp/RTSPUrl.h"

#include <QUrl>
#include <algorithm>

namespace qm {
namespace {

bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where `char` is signed, bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::optional<std::string> decodedPart(const QString& part) {
    if (part.isNull()) return std::nullopt;
    return part.toStdString();
}

}  // namespace

RTSPUrl RTSPUrl::parse(std::string_view text) {
    RTSPUrl url;
    url.requestURL = std::string(text);
    const QUrl parsed(QString::fromUtf8(text.data(), qsizetype(text.size())), QUrl::StrictMode);
    if (!parsed.isValid()) return url;
    // QUrl gives -1 when the URL names no port, and the default of 554 then stays.
    const int port = parsed.port();
    if (port == 0 || port > 65535) return url;

    const QByteArray request = parsed.toEncoded(QUrl::RemoveUserInfo);
    if (!request.isEmpty()) url.requestURL = request.toStdString();
    url.username = decodedPart(parsed.userName(QUrl::FullyDecoded));
    url.password = decodedPart(parsed.password(QUrl::FullyDecoded));
    // The check needs the decoded text, since an escaped line break such as "%0D%0A" looks
    // harmless while encoded.
    const std::string decodedRequest =
        (parsed.path(QUrl::FullyDecoded) + parsed.query(QUrl::FullyDecoded) +
         parsed.fragment(QUrl::FullyDecoded))
            .toStdString();
    if (hasControlCharacter(decodedRequest) || hasControlCharacter(url.username.value_or("")) ||
        hasControlCharacter(url.password.value_or(""))) {
        url.refusedForControlCharacters = true;
        url.username.reset();
        url.password.reset();
        url.requestURL.clear();
        return url;
    }
    url.host = parsed.host(QUrl::FullyDecoded).toStdString();
    if (port > 0) url.port = static_cast<std::uint16_t>(port);
    return url;
}

}  // namespace qm
