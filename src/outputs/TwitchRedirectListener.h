#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <tl/expected.hpp>

class QTcpServer;
class QTcpSocket;

namespace qm {

// The one-shot loopback web server the browser is sent back to after the Twitch sign-in.
// GET "/auth/twitch" gives the page whose script hands the browser's fragment (or, after a
// refusal, its query) to POST "/auth/twitch/done"; `onResult` answers that post with an HTTP
// status. Requests are small and bounded; anything else is refused. It listens on both loopback
// addresses, since a browser may try "localhost" on either first. Main thread only.
class TwitchRedirectListener : public QObject {
    Q_OBJECT
  public:
    static constexpr qsizetype kMaxBody = 4096;

    using ResultHandler = std::function<int(const QByteArray& body)>;
    TwitchRedirectListener(ResultHandler onResult, QObject* parent = nullptr);
    ~TwitchRedirectListener() override;

    // Listens on 127.0.0.1 and [::1] (where the machine has it), or on neither: a port that
    // another program holds on either address could receive the answer. The operator's text
    // on failure.
    tl::expected<void, QString> listen(quint16 port);
    // Stops listening at once; answers under way still finish.
    void close();

    // The callback page: self-contained, no outside resources.
    static QByteArray page();

  private:
    void serve(QTcpSocket* socket);
    void respond(QTcpSocket* socket, int status, const QByteArray& contentType,
                 const QByteArray& body);

    void accept(QTcpServer* server);

    ResultHandler onResult_;
    QTcpServer* ipv4_;
    QTcpServer* ipv6_;
};

}  // namespace qm
