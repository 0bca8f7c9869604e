#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace qm {

// The one-shot loopback web server the browser is sent back to after the Twitch sign-in.
// GET "/auth/twitch" gives the page whose script hands the browser's fragment (or, after a
// refusal, its query) to POST "/auth/twitch/done"; `onResult` answers that post with an HTTP
// status. Requests are small and bounded; anything else is refused. Main thread only.
class TwitchRedirectListener : public QObject {
    Q_OBJECT
  public:
    static constexpr qsizetype kMaxBody = 4096;

    using ResultHandler = std::function<int(const QByteArray& body)>;
    TwitchRedirectListener(ResultHandler onResult, QObject* parent = nullptr);
    ~TwitchRedirectListener() override;

    bool listen(quint16 port);
    // Stops listening at once; answers under way still finish.
    void close();

    // The callback page: self-contained, no outside resources.
    static QByteArray page();

  private:
    void serve(QTcpSocket* socket);
    void respond(QTcpSocket* socket, int status, const QByteArray& contentType,
                 const QByteArray& body);

    ResultHandler onResult_;
    QTcpServer* server_;
};

}  // namespace qm
