/*
 * Serves HTTP requests with scripted replies and keeps what was asked. Both constructors give the
 * listener a callback into serve, which looks the request up in answers_, appends it to requests_
 * and writes the reply. A test scripts its replies with answer before the client asks and reads
 * the record afterwards; an unscripted request is recorded as well.
 */
#include "FakeTwitchServer.h"

#include <QTcpSocket>

namespace qm::test {

FakeTwitchServer::FakeTwitchServer()
    : http_(new LoopbackHttpListener(
          [this](QTcpSocket& socket, WireRequest request) { serve(socket, std::move(request)); },
          this)) {}

FakeTwitchServer::FakeTwitchServer(const std::filesystem::path& certificate,
                                   const std::filesystem::path& key)
    : http_(new LoopbackHttpListener(
          certificate, key,
          [this](QTcpSocket& socket, WireRequest request) { serve(socket, std::move(request)); },
          this)) {}

FakeTwitchServer::~FakeTwitchServer() = default;

quint16 FakeTwitchServer::port() const { return http_->port(); }

QUrl FakeTwitchServer::helixBase() const { return http_->url(QStringLiteral("/helix/")); }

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

void FakeTwitchServer::serve(QTcpSocket& socket, WireRequest wire) {
    RecordedRequest request;
    request.method = std::move(wire.method);
    // The target holds path and query together: /helix/users?login=a gives the path /helix/users
    // and the query login=a, so the query plays no part in choosing the answer.
    const QUrl target(QString::fromLatin1(wire.target));
    request.path = target.path();
    request.query = QUrlQuery(target);
    request.headers = std::move(wire.headers);
    request.body = std::move(wire.body);

    int status = 404;
    QByteArray body = R"({"error":"Not Found"})";
    auto scripted = answers_.find({request.method, request.path});
    if (scripted != answers_.end()) std::tie(status, body) = scripted->second;
    // Moved after the lookup, which still reads its method and path, and before the write, so a
    // client that has its answer finds its request recorded.
    requests_.push_back(std::move(request));
    socket.write(answerHead(status, {{"Content-Type", "application/json"},
                                     {"Content-Length", QByteArray::number(body.size())}}) +
                 "\r\n" + body);
}

}  // namespace qm::test
