/*
 * Carries JSON objects over a socket, each sent as a four-byte big-endian length followed by the
 * compact text. Incoming bytes gather in `pending_` until a whole message is there, since a stream
 * socket may split or join messages. Bad input and a closed socket both end in `breakWith`.
 */
#include "platform/web/PageChannel.h"

#include <QJsonDocument>
#include <QtEndian>

namespace qm {

PageChannel::PageChannel(int socketFd, QObject* parent) : QObject(parent) {
    // A descriptor that cannot be used emits no `broken`; `isOpen` tells.
    if (!socket_.setSocketDescriptor(socketFd)) open_ = false;
    connect(&socket_, &QLocalSocket::readyRead, this, &PageChannel::readAvailable);
    connect(&socket_, &QLocalSocket::disconnected, this,
            [this] { breakWith(QStringLiteral("the other end closed the channel")); });
}

bool PageChannel::send(const QJsonObject& message) {
    if (!open_) return false;
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (quint32(body.size()) > kMaxMessageBytes) return false;
    const quint32 length = qToBigEndian(quint32(body.size()));
    socket_.write(reinterpret_cast<const char*>(&length), sizeof length);
    socket_.write(body);
    socket_.flush();
    return true;
}

void PageChannel::readAvailable() {
    pending_.append(socket_.readAll());
    // `open_` is tested on each pass because a slot run by `received` may lead to the channel
    // breaking.
    while (open_ && pending_.size() >= qsizetype(sizeof(quint32))) {
        const quint32 length = qFromBigEndian<quint32>(pending_.constData());
        // Checked before waiting for the body, so a huge length cannot make `pending_` grow
        // towards it.
        if (length > kMaxMessageBytes) {
            breakWith(QStringLiteral("a message is larger than the channel allows"));
            return;
        }
        // A length of 7 needs 11 bytes in all; until then the bytes stay for the next read.
        if (pending_.size() < qsizetype(sizeof(quint32) + length)) return;
        const QByteArray body = pending_.mid(sizeof(quint32), length);
        pending_.remove(0, qsizetype(sizeof(quint32) + length));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            breakWith(QStringLiteral("a message is not a JSON object"));
            return;
        }
        emit received(document.object());
    }
}

void PageChannel::breakWith(const QString& reason) {
    if (!open_) return;
    // Cleared before the abort, which can emit `disconnected` and come back here; the guard then
    // keeps `broken` to a single emission.
    open_ = false;
    socket_.abort();
    emit broken(reason);
}

}  // namespace qm
