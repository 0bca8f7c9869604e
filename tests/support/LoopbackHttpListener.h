#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace qm::test {

// One request as it came over the wire.
struct WireRequest {
    QByteArray method;
    QByteArray target;                     // as sent: the path and the query, still encoded
    QMap<QByteArray, QByteArray> headers;  // lower-case names, values as sent after the colon
    QByteArray body;                       // as long as Content-Length says
};

// An HTTP/1.1 listener on 127.0.0.1 for the scripted servers of the tests: each whole request
// that arrives on a connection goes to `serve` with its socket, in order. Loopback only.
class LoopbackHttpListener : public QObject {
  public:
    using Serve = std::function<void(QTcpSocket& socket, WireRequest request)>;

    LoopbackHttpListener(Serve serve, QObject* parent);
    // Behind TLS with this certificate and key (PEM); its base is then https://localhost.
    LoopbackHttpListener(const std::filesystem::path& certificate, const std::filesystem::path& key,
                         Serve serve, QObject* parent);
    ~LoopbackHttpListener() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" or "https://localhost:<port>", followed by `path`.
    QUrl url(const QString& path) const;

  private:
    LoopbackHttpListener(QTcpServer* server, bool tls, Serve serve, QObject* parent);
    void read(QTcpSocket* socket);

    QTcpServer* server_;
    bool tls_;
    Serve serve_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

// "HTTP/1.1 <status> Scripted" and `headers`, each line ended by CRLF; the blank line that ends
// the head is the caller's.
QByteArray answerHead(int status, const QList<std::pair<QByteArray, QByteArray>>& headers);

// A loopback port nothing listens on.
quint16 closedLoopbackPort();

}  // namespace qm::test
