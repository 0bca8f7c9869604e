/*
 * Recognises a complete request header in the bytes received so far and splits its first line into
 * method and target, from which queryValue() picks single parameters. Parsing keeps no state, so a
 * caller passes the whole accumulated buffer each time until the status is no longer incomplete.
 */
#include "control/remote/HttpRequestHead.h"

#include <QStringDecoder>
#include <QStringList>

namespace qm {

std::optional<std::string> HttpRequestHead::queryValue(std::string_view name) const {
    const auto question = target.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::string_view query = std::string_view(target).substr(question + 1);
    if (const auto fragment = query.find('#'); fragment != std::string_view::npos) {
        query = query.substr(0, fragment);
    }
    while (!query.empty()) {
        const auto end = query.find('&');
        const auto pair = query.substr(0, end);
        const auto equals = pair.find('=');
        // Names are compared undecoded and the first match wins; a name without '=' yields an
        // empty value, not nullopt.
        if (pair.substr(0, equals) == name) {
            const auto value =
                equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1);
            // Only %XX sequences are decoded; a '+' stays a plus sign.
            return QByteArray::fromPercentEncoding(
                       QByteArray(value.data(), qsizetype(value.size())))
                .toStdString();
        }
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
}

HttpHeadResult parseHttpRequestHead(const QByteArray& received) {
    const auto end = received.indexOf("\r\n\r\n");
    if (end < 0) return {};
    const QByteArray header = received.left(end);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(header);
    // The check must follow the conversion to QString above, which is what runs the decoder.
    if (utf8.hasError()) return {HttpHeadStatus::notUtf8, {}};
    const QString requestLine = text.section(QStringLiteral("\r\n"), 0, 0);
    const auto parts = requestLine.split(QLatin1Char(' '));
    // Splitting keeps empty parts, so a doubled space makes four parts and is malformed.
    if (parts.size() != 3 || !parts[2].startsWith(QStringLiteral("HTTP/"))) {
        return {HttpHeadStatus::malformed, {}};
    }
    return {HttpHeadStatus::complete, {parts[0].toStdString(), parts[1].toStdString()}};
}

}  // namespace qm
