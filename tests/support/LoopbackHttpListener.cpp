/*
 * Accepts loopback connections, plain or over TLS, and cuts the bytes that arrive into whole HTTP
 * requests. Each public constructor makes its kind of server and hands it to the private one,
 * which takes ownership, listens and wires up the sockets. Every read adds to that socket's buffer
 * in `buffers_`, and each complete request goes to the `serve_` callback along with the socket to
 * answer on. It all runs through signals, so the thread's event loop must be turning.
 */
#include "LoopbackHttpListener.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace qm::test {

namespace {

// The caller owns the returned server. The key has to be RSA, as the PEM is read as such.
QSslServer* tlsServer(const std::filesystem::path& certificate, const std::filesystem::path& key) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QFile certificateFile(QString::fromStdString(certificate.string()));
    QFile keyFile(QString::fromStdString(key.string()));
    certificateFile.open(QIODevice::ReadOnly);
    keyFile.open(QIODevice::ReadOnly);
    tls.setLocalCertificate(QSslCertificate(certificateFile.readAll(), QSsl::Pem));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
    auto* server = new QSslServer;
    server->setSslConfiguration(tls);
    return server;
}

}  // namespace

LoopbackHttpListener::LoopbackHttpListener(Serve serve, QObject* parent)
    : LoopbackHttpListener(new QTcpServer, false, std::move(serve), parent) {}

LoopbackHttpListener::LoopbackHttpListener(const std::filesystem::path& certificate,
                                           const std::filesystem::path& key, Serve serve,
                                           QObject* parent)
    : LoopbackHttpListener(tlsServer(certificate, key), true, std::move(serve), parent) {}

LoopbackHttpListener::LoopbackHttpListener(QTcpServer* server, bool tls, Serve serve,
                                           QObject* parent)
    : QObject(parent), server_(server), tls_(tls), serve_(std::move(serve)) {
    server_->setParent(this);
    server_->listen(QHostAddress::LocalHost, 0);
    // For a TLS server this signal, unlike newConnection, comes only once the handshake is done
    // and the socket can be taken.
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                buffers_.erase(socket);
                // The socket is still emitting this signal, so its deletion is left to the event
                // loop.
                socket->deleteLater();
            });
        }
    });
}

LoopbackHttpListener::~LoopbackHttpListener() = default;

quint16 LoopbackHttpListener::port() const { return server_->serverPort(); }

QUrl LoopbackHttpListener::url(const QString& path) const {
    return QUrl(
        (tls_ ? QStringLiteral("https://localhost:%1") : QStringLiteral("http://127.0.0.1:%1"))
            .arg(port()) +
        path);
}

void LoopbackHttpListener::read(QTcpSocket* socket) {
    buffers_[socket] += socket->readAll();
    // `serve` may close the connection, which forgets its buffer.
    for (auto found = buffers_.find(socket); found != buffers_.end();
         found = buffers_.find(socket)) {
        QByteArray& buffer = found->second;
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        WireRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).toLower(),
                                       line.mid(colon + 1).chopped(line.endsWith('\r') ? 1 : 0));
        }
        // A missing length header reads as 0, so such a request ends with its head.
        const qsizetype length = request.headers.value("content-length").trimmed().toLongLong();
        // For a head that ends at 24 and a length of 5 the request needs 24 + 4 + 5 = 33 bytes;
        // with fewer it waits for the next read.
        if (buffer.size() < headerEnd + 4 + length) return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Taken out before the callback runs, since that may erase the buffer; bytes of a
        // following request stay for the next round.
        buffer.remove(0, headerEnd + 4 + length);
        serve_(*socket, std::move(request));
    }
}

QByteArray answerHead(int status, const QList<std::pair<QByteArray, QByteArray>>& headers) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    return head;
}

quint16 closedLoopbackPort() {
    QTcpServer probe;
    // Port 0 has the system pick a free port, which is released again below.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace qm::test
