#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>

namespace qm {

// One end of the channel between the studio and a page host: a connected Unix socket (one end of
// a socketpair) carrying length-prefixed JSON objects. Each side treats the other's messages as
// untrusted: a message over the size cap or that is not a JSON object breaks the channel. Lives
// on the thread that made it.
class PageChannel : public QObject {
    Q_OBJECT
  public:
    static constexpr quint32 kMaxMessageBytes = 4u << 20;

    // Takes ownership of `socketFd`.
    explicit PageChannel(int socketFd, QObject* parent = nullptr);

    // False when the message is too large or the channel is broken.
    bool send(const QJsonObject& message);
    bool isOpen() const { return open_; }

  signals:
    void received(const QJsonObject& message);
    void broken(const QString& reason);

  private:
    void readAvailable();
    void breakWith(const QString& reason);

    QLocalSocket socket_;
    QByteArray pending_;
    bool open_ = true;
};

}  // namespace qm
