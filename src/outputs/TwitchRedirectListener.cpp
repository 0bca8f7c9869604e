/*
 * Takes the browser's return from the Twitch sign-in over plain HTTP on the loopback addresses and
 * passes the posted answer to a callback. Both servers feed accept, which wires a socket's
 * readyRead to serve; serve reparses what has arrived until a request is complete, and respond
 * writes one answer and closes the connection. A sign-in therefore takes two requests: the GET
 * that fetches the page, then the POST its script sends. Sockets own themselves while the servers
 * belong to the listener, so closing or deleting the listener stops new connections without
 * cutting off an answer being written.
 */
#include "outputs/TwitchRedirectListener.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace qm {
namespace {

constexpr qsizetype kMaxHeader = 16 * 1024;

QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 413:
            return "Payload Too Large";
        default:
            return "Error";
    }
}

}  // namespace

// The servers are created here but stay idle until listen; both lead to the same accept, so a
// request is handled alike on either address.
TwitchRedirectListener::TwitchRedirectListener(ResultHandler onResult, QObject* parent)
    : QObject(parent),
      onResult_(std::move(onResult)),
      ipv4_(new QTcpServer(this)),
      ipv6_(new QTcpServer(this)) {
    for (QTcpServer* server : {ipv4_, ipv6_}) {
        connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
    }
}

TwitchRedirectListener::~TwitchRedirectListener() = default;

void TwitchRedirectListener::accept(QTcpServer* server) {
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // Owned by itself, so that an answer in flight outlives the closing listener.
        socket->setParent(nullptr);
        // With the listener as context, this connection ends with it, so serve is never called on
        // a deleted listener. The deleteLater below has the socket itself as receiver and still
        // fires then.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

tl::expected<void, QString> TwitchRedirectListener::listen(quint16 port) {
    const auto failure = [&](QTcpServer& server, const char* address) {
        const QString text =
            server.serverError() == QAbstractSocket::AddressInUseError
                ? QStringLiteral(
                      "Another program is using localhost:%1 (%2), so the Twitch "
                      "sign-in cannot start. Close it and connect again.")
                      .arg(port)
                      .arg(QLatin1String(address))
                : QStringLiteral("Could not listen on localhost:%1 for the Twitch sign-in.")
                      .arg(port);
        close();
        return tl::unexpected(text);
    };
    if (!ipv4_->listen(QHostAddress::LocalHost, port)) return failure(*ipv4_, "127.0.0.1");
    // Without an IPv6 loopback no browser reaches [::1], and no other program can listen there.
    if (!ipv6_->listen(QHostAddress::LocalHostIPv6, port) &&
        ipv6_->serverError() != QAbstractSocket::SocketAddressNotAvailableError &&
        ipv6_->serverError() != QAbstractSocket::UnsupportedSocketOperationError) {
        return failure(*ipv6_, "::1");
    }
    return {};
}

void TwitchRedirectListener::close() {
    ipv4_->close();
    ipv6_->close();
}

QByteArray TwitchRedirectListener::page() {
    return R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Quillmarrow</title></head>
<body style="font-family: sans-serif; background: #1e1e1e; color: #ddd">
<p id="status">Finishing the Twitch sign-in…</p>
<script>
(function () {
  var query = location.search.substring(1);
  var answer = /(^|&)error=/.test(query) ? query : location.hash.substring(1);
  var request = new XMLHttpRequest();
  request.open("POST", "/auth/twitch/done");
  request.setRequestHeader("Content-Type", "text/plain");
  request.onload = function () {
    document.getElementById("status").textContent = request.status === 200
      ? "Done. You can close this tab and return to Quillmarrow."
      : "The Twitch sign-in did not finish. Try again from Quillmarrow.";
  };
  request.send(answer);
  history.replaceState(null, "", "/auth/twitch");
})();
</script></body></html>
)";
}

void TwitchRedirectListener::serve(QTcpSocket* socket) {
    // Peeking leaves the bytes in the socket, so a request that arrives in pieces is parsed again
    // from its start on the next readyRead. The limit bounds the work per call.
    const QByteArray buffered = socket->peek(kMaxHeader + kMaxBody + 1);
    const qsizetype headerEnd = buffered.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffered.size() > kMaxHeader) respond(socket, 413, "text/plain", "Too large");
        return;
    }
    const QList<QByteArray> lines = buffered.left(headerEnd).split('\n');
    // value() gives an empty array for a missing part, so a malformed request line matches no
    // route and ends in the 404.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QByteArray method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // Cuts the query off: "/auth/twitch?error=x" is routed as "/auth/twitch", and the page's
    // script reads the query in the browser.
    const QByteArray path =
        target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    qsizetype length = 0;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            bool ok = false;
            length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            // An unreadable or negative length becomes 4097, one over the limit, so the POST
            // branch refuses it with 413. Without the header the length stays 0 and the callback
            // gets an empty body.
            if (!ok || length < 0) length = kMaxBody + 1;
        }
    }

    if (method == "GET" && path == "/auth/twitch") {
        respond(socket, 200, "text/html; charset=utf-8", page());
    } else if (method == "POST" && path == "/auth/twitch/done") {
        if (length > kMaxBody) {
            respond(socket, 413, "text/plain", "Too large");
            return;
        }
        // With headerEnd at 200 and a length of 50, 254 bytes are needed: the headers, the 4-byte
        // blank line and the body.
        if (buffered.size() < headerEnd + 4 + length) return;  // the rest of the body is coming
        const QByteArray body = buffered.mid(headerEnd + 4, length);
        // Cut before the callback, so that later bytes on this socket cannot deliver the same
        // answer twice.
        socket->disconnect(this);
        const int status = onResult_(body);
        respond(socket, status, "text/plain", status == 200 ? "OK" : "Refused");
    } else {
        respond(socket, 404, "text/plain", "Not found");
    }
}

void TwitchRedirectListener::respond(QTcpSocket* socket, int status, const QByteArray& contentType,
                                     const QByteArray& body) {
    // Drops the peeked request and stops serve for this socket. The socket's own deleteLater
    // connection is not affected, since its receiver is the socket.
    socket->readAll();
    socket->disconnect(this);
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    answer += "Content-Type: " + contentType + "\r\n";
    // Counts bytes, not characters: the page holds multi-byte UTF-8.
    answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    answer += "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n";
    // Allows just what the page needs: its inline script and style, and the POST back to this
    // server.
    answer +=
        "Content-Security-Policy: default-src 'none'; script-src 'unsafe-inline'; "
        "connect-src 'self'; style-src 'unsafe-inline'\r\n";
    answer += "Connection: close\r\n\r\n" + body;
    socket->write(answer);
    // Pending bytes are written before the connection closes; the disconnected signal then deletes
    // the socket.
    socket->disconnectFromHost();
}

}  // namespace qm
