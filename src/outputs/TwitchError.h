#pragma once

#include <QString>

namespace qm {

// A failed Twitch request, with the text the operator sees.
struct TwitchError {
    enum class Kind { http, notConnected, expired, transport };
    Kind kind = Kind::http;
    int status = 0;     // http
    QString transport;  // the network layer's text

    static TwitchError http(int status) { return {Kind::http, status, {}}; }
    static TwitchError notConnected() { return {Kind::notConnected, 0, {}}; }
    static TwitchError expired() { return {Kind::expired, 0, {}}; }
    static TwitchError transportFailure(QString text) {
        return {Kind::transport, 0, std::move(text)};
    }

    QString description() const;
};

}  // namespace qm
