/*
 * Answers HTTP requests from a script and records each one for later checks. The listener hands
 * over a parsed request; serve() splits its target, looks up the next answer by method and path,
 * stores the request, and respond() writes the answer. Bodies go out in pieces, with optional
 * pauses driven by timers, so sending may continue long after respond() has returned.
 */
#include "FakeAIProvider.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace qm::test {

namespace {

// Splits before decoding, so an encoded "&" or "=" stays inside its value: "a=1&b&c=x%26y" gives a
// with "1", b with an empty value and c with "x&y".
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

// The size is in hexadecimal: 26 bytes are announced as 1a. A piece must not be empty, because a
// size of 0 would end the body.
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
        // With a content length nothing marks the end, and the connection stays open.
        if (index == body->pieces.size()) {
            if (body->framing == Framing::chunked) socket->write("0\r\n\r\n");
            if (body->framing == Framing::untilClose) socket->disconnectFromHost();
            return;
        }
        const QByteArray& piece = body->pieces[index];
        socket->write(body->framing == Framing::chunked ? chunk(piece) : piece);
        socket->flush();
        if (body->pauseMs > 0) {
            // The socket is the timer's context, so its destruction cancels the call. The pause
            // also follows the last piece and so delays the end marker or the close.
            QTimer::singleShot(body->pauseMs, socket,
                               [socket, body, index] { writePieces(socket, body, index + 1); });
            return;
        }
    }
}

}  // namespace

FakeAIProvider::FakeAIProvider()
    : http_(new LoopbackHttpListener(
          [this](QTcpSocket& socket, WireRequest request) { serve(socket, std::move(request)); },
          this)) {}

FakeAIProvider::FakeAIProvider(const std::filesystem::path& certificate,
                               const std::filesystem::path& key)
    : http_(new LoopbackHttpListener(
          certificate, key,
          [this](QTcpSocket& socket, WireRequest request) { serve(socket, std::move(request)); },
          this)) {}

FakeAIProvider::~FakeAIProvider() = default;

quint16 FakeAIProvider::port() const { return http_->port(); }

QUrl FakeAIProvider::base() const { return http_->url({}); }

void FakeAIProvider::script(const QByteArray& method, const QString& path, ScriptedAnswer answer) {
    // A list of one, so this answer is given to every matching request.
    script(method, path, std::vector<ScriptedAnswer>{std::move(answer)});
}

void FakeAIProvider::script(const QByteArray& method, const QString& path,
                            std::vector<ScriptedAnswer> answers) {
    // Scripting a path again replaces its answers and starts from the first. The list must not be
    // empty, as serve() takes at least one answer from it.
    answers_[{method, path}] = std::move(answers);
    answered_[{method, path}] = 0;
}

std::vector<AIRecordedRequest> FakeAIProvider::requestsTo(const QString& path) const {
    std::vector<AIRecordedRequest> found;
    // The path is compared decoded and without its query; the matches are copies in order of
    // arrival.
    for (const auto& request : requests_)
        if (request.path == path) found.push_back(request);
    return found;
}

void FakeAIProvider::serve(QTcpSocket& socket, WireRequest wire) {
    AIRecordedRequest request;
    request.method = std::move(wire.method);
    const QByteArray& target = wire.target;
    const qsizetype question = target.indexOf('?');
    request.path = QString::fromUtf8(
        QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question)));
    request.query = queryItems(question < 0 ? QByteArray() : target.mid(question + 1));
    request.headers = std::move(wire.headers);
    request.body = std::move(wire.body);

    // Stays in place when nothing is scripted for this method and path; such a request is recorded
    // too.
    ScriptedAnswer answer = ScriptedAnswer::json(404, R"({"error":{"message":"Not Found"}})");
    const auto key = std::make_pair(request.method, request.path);
    if (auto scripted = answers_.find(key); scripted != answers_.end()) {
        std::size_t& turn = answered_[key];
        // The last answer repeats: with two answers, requests one, two and three get the first,
        // the second and the second again.
        answer = scripted->second.at(std::min(turn, scripted->second.size() - 1));
        ++turn;
    }
    QByteArray apiKey;
    // Read before the request is moved into the record. If several of these headers are present,
    // the last in this list counts.
    for (const char* name : {"x-api-key", "x-goog-api-key", "xi-api-key"})
        if (request.headers.contains(name)) apiKey = request.headers.value(name).trimmed();
    requests_.push_back(std::move(request));
    respond(&socket, answer, apiKey);
}

void FakeAIProvider::respond(QTcpSocket* socket, const ScriptedAnswer& answer,
                             const QByteArray& key) {
    using Kind = ScriptedAnswer::Kind;
    using Framing = ScriptedAnswer::Framing;
    // The client gets no bytes and no close, so only its own timeout can end the wait.
    if (answer.kind == Kind::silence) return;
    if (answer.kind == Kind::notHttp) {
        socket->write("SSH-2.0-OpenSSH_9.2\r\nProtocol mismatch.\r\n");
        socket->disconnectFromHost();
        return;
    }
    QList<QByteArray> pieces;
    qsizetype total = 0;
    for (QByteArray piece : answer.pieces) {
        // Puts the caller's key into the text, as a service that echoes it would. The piece is a
        // copy, so the script keeps its placeholder. The total is taken afterwards: "bad $KEY"
        // with the key "abcdef" counts 10 bytes, not 8.
        piece.replace("$KEY", key);
        total += piece.size();
        pieces.append(piece);
    }
    QByteArray head = answerHead(answer.status, answer.headers);
    if (answer.framing == Framing::chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (answer.framing == Framing::contentLength)
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    else
        head += "Connection: close\r\n";
    socket->write(head + "\r\n");
    // The head has already announced the full answer. With a content length over several pieces,
    // the client sees the body end too early.
    if (answer.kind == Kind::cutShort) {
        if (!pieces.isEmpty()) socket->write(pieces.first());
        socket->disconnectFromHost();
        return;
    }

    // The shared body keeps the pieces alive for the timers after this function returns.
    writePieces(socket, std::make_shared<const Body>(Body{pieces, answer.framing, answer.pauseMs}),
                0);
}

}  // namespace qm::test
