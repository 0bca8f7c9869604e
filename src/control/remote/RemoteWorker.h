#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "control/remote/RemoteConnectionLimits.h"
#include "control/remote/RemoteLockout.h"
#include "control/remote/RemoteServer.h"

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class QWebSocketCorsAuthenticator;

namespace qm {

// The closures the model installs; read on the main thread only.
struct RemoteServer::Handlers {
    std::function<RemoteDeckState()> stateProvider;
    std::function<void(const std::string&)> fire;
    std::function<void(const std::string&, double)> setValue;
};

// Hands work to the worker's thread from any thread, or drops it once the worker is gone.
struct RemoteMailbox {
    std::mutex lock;
    RemoteWorker* worker = nullptr;  // guarded by lock
    void deliver(std::function<void(RemoteWorker&)> work);
};

// The server's thread side: listeners, connections, client lists, lock-out. Every member is
// used on the server thread only.
class RemoteWorker : public QObject {
  public:
    RemoteWorker(MainQueue& mainQueue, MainQueue& timers, const HostClock& clock,
                 std::weak_ptr<RemoteServer::Handlers> handlers);
    ~RemoteWorker() override;

    void stop();
    // Each returns the port it listens on, 0 when it cannot listen; `listenError` then says
    // where and why ("<address>:<port> — <reason>").
    quint16 startHTTP(const QHostAddress& address, quint16 port, quint16 webSocketPort,
                      const std::string& token);
    quint16 startWebSocket(const QHostAddress& address, quint16 port, const std::string& token);
    const std::string& listenError() const { return listenError_; }
    void startPushTimer();

  private:
    void noteListenError(const QHostAddress& address, quint16 port, const QString& reason);

    struct HttpConnection {
        QTcpSocket* socket = nullptr;
        RemoteConnectionSlot slot;
        QByteArray received;
        MainQueue::Token timeout = 0;
        bool answered = false;
    };
    // A WebSocket connection the WebSocket server has not upgraded yet; it owns the socket.
    struct Handshake {
        QPointer<QTcpSocket> socket;
        RemoteConnectionSlot slot;
        MainQueue::Token timeout = 0;
    };
    struct Client {
        std::uint64_t id = 0;
        QWebSocket* socket = nullptr;
        RemoteConnectionSlot slot;
        QHostAddress peer;
        bool authed = false;
        MainQueue::Token authTimeout = 0;
    };

    void after(double seconds, std::function<void(RemoteWorker&)> work, MainQueue::Token* token);
    void toMain(std::function<void(RemoteServer::Handlers&)> work);

    void retryAfterAcceptErrors(QTcpServer* listener);
    std::optional<RemoteConnectionSlot> admit(QTcpSocket* socket);

    void acceptHTTP();
    void readHTTP(std::uint64_t id);
    void respondHTTP(HttpConnection& connection, bool authorised);
    void dropHTTP(std::uint64_t id);

    void acceptWebSocket();
    void handshakeTimedOut(std::uint64_t id);
    void forgetHandshake(std::uint64_t id);
    std::optional<RemoteConnectionSlot> completeHandshake(const QWebSocket& socket);
    void addClient(QWebSocket* socket, RemoteConnectionSlot slot);
    void checkOrigin(QWebSocketCorsAuthenticator* authenticator);
    void handleMessage(std::uint64_t id, const QByteArray& message);
    void refuse(Client& client);
    void removeClient(std::uint64_t id);
    Client* client(std::uint64_t id);

    void pushTick(std::uint64_t generation);
    void pushState(std::vector<std::uint64_t> ids);
    void sendState(const std::vector<std::uint64_t>& ids, const QByteArray& bytes);

    MainQueue& mainQueue_;
    MainQueue& timers_;
    std::weak_ptr<RemoteServer::Handlers> handlers_;
    std::shared_ptr<RemoteMailbox> mailbox_;
    RemoteLockout lockout_;
    RemoteConnectionLimits limits_;  // before every holder of a slot
    std::string token_;
    quint16 pageWebSocketPort_ = 0;  // the port the page connects to
    QStringList allowedOrigins_;
    std::string listenError_;

    QTcpServer* http_ = nullptr;
    QTcpServer* webSocketTcp_ = nullptr;
    QWebSocketServer* webSocket_ = nullptr;
    std::map<std::uint64_t, HttpConnection> httpConnections_;
    std::map<std::uint64_t, Handshake> handshakes_;
    std::vector<Client> clients_;  // in order of arrival
    std::uint64_t nextID_ = 1;
    std::uint64_t pushGeneration_ = 0;  // a tick of an older generation does nothing
    bool acceptFailing_ = false;        // logged once until a connection is accepted again
};

}  // namespace qm
