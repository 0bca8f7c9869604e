#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <filesystem>
#include <map>
#include <vector>

#include "LoopbackHttpListener.h"

class QTcpSocket;

namespace qm::test {

struct RecordedRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers;  // lower-case names, values as sent after the colon
    QByteArray body;
};

// The identity and Helix endpoints in the test process: one scripted answer per method and path
// (404 when none) and a record of every request. Loopback only.
class FakeTwitchServer : public QObject {
    Q_OBJECT
  public:
    FakeTwitchServer();
    // Behind TLS with this certificate and key (PEM); its base is then https://localhost.
    FakeTwitchServer(const std::filesystem::path& certificate, const std::filesystem::path& key);
    ~FakeTwitchServer() override;

    QUrl helixBase() const;
    quint16 port() const;

    // Replaces the answer to `method` on `path`.
    void answer(const QByteArray& method, const QString& path, int status, const QByteArray& body);
    const std::vector<RecordedRequest>& requests() const { return requests_; }
    std::vector<RecordedRequest> requestsTo(const QString& path) const;

  private:
    void serve(QTcpSocket& socket, WireRequest request);

    LoopbackHttpListener* http_;
    std::map<std::pair<QByteArray, QString>, std::pair<int, QByteArray>> answers_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace qm::test
