/*
 * Serves fixed pages, one request per connection, and records what was asked. A test fills
 * `routes_` through `route`; the socket signals feed `answer`, which gathers bytes per socket in
 * `pending_` until the head is complete, then logs the request, replies and closes. Request bodies
 * are not looked at. Nothing moves unless the thread's event loop runs.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <optional>
#include <vector>

namespace qm::test {

// A small HTTP/1.1 server on 127.0.0.1: each path answers with its page and headers; every
// request's path, Cookie and User-Agent headers are kept. Header-only: for tests that link Qt
// Network.
class LoopbackHttpServer {
  public:
    struct Request {
        QString path;
        QString cookie;
        QString userAgent;
    };
    LoopbackHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { answer(*socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Each line in `headers` must end with CRLF, since Content-Length is put straight after them;
    // routing the same path again replaces its page.
    void route(const QString& path, const QString& body, const QString& headers = {}) {
        routes_[path] = {body.toUtf8(), headers.toUtf8()};
    }
    QString url(const QString& path) const {
        // The path goes in last, so percent escapes in it are not read as placeholders.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    const std::vector<Request>& requests() const { return requests_; }
    // The latest request for `path`, if any.
    std::optional<Request> latest(const QString& path) const {
        for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
            if (it->path == path) return *it;
        }
        return std::nullopt;
    }

  private:
    struct Route {
        QByteArray body, headers;
    };
    void answer(QTcpSocket& socket) {
        QByteArray& pending = pending_[&socket];
        pending += socket.readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = pending.left(end).split('\n');
        // `pending` dangles from here on; `lines` holds its own copies.
        pending_.erase(&socket);
        Request request;
        // The query is part of the path here: a request for /a?x=1 does not match a route for /a.
        request.path = QString::fromUtf8(lines.value(0).split(' ').value(1));
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("cookie:"))
                request.cookie = QString::fromUtf8(line.mid(7).trimmed());
            if (line.toLower().startsWith("user-agent:"))
                request.userAgent = QString::fromUtf8(line.mid(11).trimmed());
        }
        // Recorded before the lookup, so requests that get a 404 are kept as well.
        requests_.push_back(request);
        const auto it = routes_.find(request.path);
        QByteArray reply;
        if (it == routes_.end()) {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            // The length counts UTF-8 bytes, as the body was encoded in `route`: one é counts 2.
            reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n" +
                    it->second.headers +
                    "Content-Length: " + QByteArray::number(it->second.body.size()) +
                    "\r\nConnection: close\r\n\r\n" + it->second.body;
        }
        socket.write(reply);
        // Closes only after the pending reply has been written out.
        socket.disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QString, Route> routes_;
    std::map<QTcpSocket*, QByteArray> pending_;
    std::vector<Request> requests_;
};

}  // namespace qm::test
