#include "FakeAIProvider.h"

#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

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

QList<std::pair<QString, QString>> queryItems(const QByteArray& query) {
    QList<std::pair<QString, QString>> items;
    if (query.isEmpty()) return items;
    for (const QByteArray& item : query.split('&')) {
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = equals < 0 ? item : item.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}

QByteArray chunk(const QByteArray& piece) {
    return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
}

struct Body {
    QList<QByteArray> pieces;
    ScriptedAnswer::Framing framing;
    int pauseMs;
};

// Each piece after its pause; the socket may go away meanwhile.
void writePieces(QPointer<QTcpSocket> socket, std::shared_ptr<const Body> body, int index) {
    using Framing = ScriptedAnswer::Framing;
    for (; socket; ++index) {
        if (index == body->pieces.size()) {
            if (body->framing == Framing::chunked) socket->write("0\r\n\r\n");
            if (body->framing == Framing::untilClose) socket->disconnectFromHost();
            return;
        }
        const QByteArray& piece = body->pieces[index];
        socket->write(body->framing == Framing::chunked ? chunk(piece) : piece);
        socket->flush();
        if (body->pauseMs > 0) {
            QTimer::singleShot(body->pauseMs, socket,
                               [socket, body, index] { writePieces(socket, body, index + 1); });
            return;
        }
    }
}

}  // namespace

FakeAIProvider::FakeAIProvider() : FakeAIProvider(new QTcpServer) {}

FakeAIProvider::FakeAIProvider(const std::filesystem::path& certificate,
                               const std::filesystem::path& key)
    : FakeAIProvider(tlsServer(certificate, key)) {
    tls_ = true;
}

FakeAIProvider::FakeAIProvider(QTcpServer* server) : server_(server) {
    server_->setParent(this);
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                buffers_.erase(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeAIProvider::~FakeAIProvider() = default;

quint16 FakeAIProvider::port() const { return server_->serverPort(); }

quint16 FakeAIProvider::closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QUrl FakeAIProvider::base() const {
    return QUrl(tls_ ? QStringLiteral("https://localhost:%1").arg(port())
                     : QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void FakeAIProvider::script(const QByteArray& method, const QString& path, ScriptedAnswer answer) {
    script(method, path, std::vector<ScriptedAnswer>{std::move(answer)});
}

void FakeAIProvider::script(const QByteArray& method, const QString& path,
                            std::vector<ScriptedAnswer> answers) {
    answers_[{method, path}] = std::move(answers);
    answered_[{method, path}] = 0;
}

std::vector<AIRecordedRequest> FakeAIProvider::requestsTo(const QString& path) const {
    std::vector<AIRecordedRequest> found;
    for (const auto& request : requests_)
        if (request.path == path) found.push_back(request);
    return found;
}

void FakeAIProvider::serve(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    while (true) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        AIRecordedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        const QByteArray target = first.value(1);
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromUtf8(
            QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question)));
        request.query = queryItems(question < 0 ? QByteArray() : target.mid(question + 1));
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

        ScriptedAnswer answer = ScriptedAnswer::json(404, R"({"error":{"message":"Not Found"}})");
        const auto key = std::make_pair(request.method, request.path);
        if (auto scripted = answers_.find(key); scripted != answers_.end()) {
            std::size_t& turn = answered_[key];
            answer = scripted->second.at(std::min(turn, scripted->second.size() - 1));
            ++turn;
        }
        QByteArray apiKey;
        for (const char* name : {"x-api-key", "x-goog-api-key", "xi-api-key"})
            if (request.headers.contains(name)) apiKey = request.headers.value(name).trimmed();
        requests_.push_back(std::move(request));
        respond(socket, answer, apiKey);
    }
}

void FakeAIProvider::respond(QTcpSocket* socket, const ScriptedAnswer& answer,
                             const QByteArray& key) {
    using Kind = ScriptedAnswer::Kind;
    using Framing = ScriptedAnswer::Framing;
    if (answer.kind == Kind::silence) return;
    if (answer.kind == Kind::notHttp) {
        socket->write("SSH-2.0-OpenSSH_9.2\r\nProtocol mismatch.\r\n");
        socket->disconnectFromHost();
        return;
    }
    QList<QByteArray> pieces;
    qsizetype total = 0;
    for (QByteArray piece : answer.pieces) {
        piece.replace("$KEY", key);
        total += piece.size();
        pieces.append(piece);
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    if (answer.framing == Framing::chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (answer.framing == Framing::contentLength)
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    else
        head += "Connection: close\r\n";
    socket->write(head + "\r\n");
    if (answer.kind == Kind::cutShort) {
        if (!pieces.isEmpty()) socket->write(pieces.first());
        socket->disconnectFromHost();
        return;
    }

    writePieces(socket, std::make_shared<const Body>(Body{pieces, answer.framing, answer.pauseMs}),
                0);
}

}  // namespace qm::test
