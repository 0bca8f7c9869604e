#include "FakeTwitchServer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace qm::test {

namespace {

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

FakeTwitchServer::FakeTwitchServer() : FakeTwitchServer(new QTcpServer) {}

FakeTwitchServer::FakeTwitchServer(const std::filesystem::path& certificate,
                                   const std::filesystem::path& key)
    : FakeTwitchServer(tlsServer(certificate, key)) {
    tls_ = true;
}

FakeTwitchServer::FakeTwitchServer(QTcpServer* server) : server_(server) {
    server_->setParent(this);
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                buffers_.erase(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeTwitchServer::~FakeTwitchServer() = default;

quint16 FakeTwitchServer::port() const { return server_->serverPort(); }

QUrl FakeTwitchServer::helixBase() const {
    return QUrl(tls_ ? QStringLiteral("https://localhost:%1/helix/").arg(port())
                     : QStringLiteral("http://127.0.0.1:%1/helix/").arg(port()));
}

void FakeTwitchServer::answer(const QByteArray& method, const QString& path, int status,
                              const QByteArray& body) {
    answers_[{method, path}] = {status, body};
}

std::vector<RecordedRequest> FakeTwitchServer::requestsTo(const QString& path) const {
    std::vector<RecordedRequest> found;
    for (const auto& request : requests_)
        if (request.path == path) found.push_back(request);
    return found;
}

void FakeTwitchServer::serve(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    while (true) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        const QUrl target(QString::fromLatin1(first.value(1)));
        request.path = target.path();
        request.query = QUrlQuery(target);
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).toLower(),
                                       line.mid(colon + 1).chopped(line.endsWith('\r') ? 1 : 0));
        }
        const qsizetype length = request.headers.value("content-length").trimmed().toLongLong();
        if (buffer.size() < headerEnd + 4 + length) return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);

        int status = 404;
        QByteArray body = R"({"error":"Not Found"})";
        auto scripted = answers_.find({request.method, request.path});
        if (scripted != answers_.end()) std::tie(status, body) = scripted->second;
        requests_.push_back(std::move(request));
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " Scripted\r\nContent-Type: application/json\r\n"
                      "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
}

quint16 closedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace qm::test
