#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "LoopbackHttpListener.h"

class QTcpSocket;

namespace qm::test {

// How the fake answers one request.
struct ScriptedAnswer {
    enum class Framing { contentLength, chunked, untilClose };
    enum class Kind {
        http,      // a status line, headers and the body
        notHttp,   // bytes that are no HTTP answer, then close
        silence,   // reads the request and never answers
        cutShort,  // declares the whole body's length, sends the first piece and closes
    };
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QList<QByteArray> pieces;  // the body, written piece by piece
    int pauseMs = 0;           // between pieces
    Framing framing = Framing::contentLength;
    Kind kind = Kind::http;

    static ScriptedAnswer json(int status, const QByteArray& body) {
        return {status, {{"Content-Type", "application/json"}}, {body}};
    }
};

struct AIRecordedRequest {
    QByteArray method;
    QString path;
    QList<std::pair<QString, QString>> query;  // in the order sent, decoded
    QMap<QByteArray, QByteArray> headers;      // lower-case names, values as sent
    QByteArray body;
};

// The three AI services in the test process: per method and path a scripted answer (a list
// answered in turn, its last repeating; 404 when none) and a record of every request. "$KEY" in
// a body is replaced by the request's key header, so a test can see whether a key leaks.
// Loopback only.
class FakeAIProvider : public QObject {
    Q_OBJECT
  public:
    FakeAIProvider();
    // Behind TLS with this certificate and key (PEM); its base is then https://localhost.
    FakeAIProvider(const std::filesystem::path& certificate, const std::filesystem::path& key);
    ~FakeAIProvider() override;

    QUrl base() const;
    quint16 port() const;

    void script(const QByteArray& method, const QString& path, ScriptedAnswer answer);
    void script(const QByteArray& method, const QString& path, std::vector<ScriptedAnswer> answers);
    const std::vector<AIRecordedRequest>& requests() const { return requests_; }
    std::vector<AIRecordedRequest> requestsTo(const QString& path) const;

  private:
    void serve(QTcpSocket& socket, WireRequest request);
    void respond(QTcpSocket* socket, const ScriptedAnswer& answer, const QByteArray& key);

    LoopbackHttpListener* http_;
    std::map<std::pair<QByteArray, QString>, std::vector<ScriptedAnswer>> answers_;
    std::map<std::pair<QByteArray, QString>, std::size_t> answered_;
    std::vector<AIRecordedRequest> requests_;
};

}  // namespace qm::test
