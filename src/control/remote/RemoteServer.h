#pragma once

#include <QHostAddress>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/HostClock.h"
#include "base/JsonCoding.h"
#include "base/MainQueue.h"

namespace qm {

class RemoteWorker;

// What the remote page shows: the active deck's name, its tile records and its column count.
struct RemoteDeckState {
    std::string deck = "Quillmarrow";
    Json tiles = Json::array();
    int cols = 8;
};

struct RemoteServerOptions {
    // Never the wildcard: the model passes the address its remote URL shows.
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 httpPort = 13377;  // 0 picks a free port (tests)
    quint16 webSocketPort = 13378;
};

// Serves the remote control page and its WebSocket. The network work runs on the thread
// "Quillmarrow.Remote"; the three closures run on the main thread through `mainQueue`. Only
// requests and sockets that present the token (see RemoteToken.h) are served; five wrong tokens
// or unauthorised messages within a minute lock a peer address out for a minute, and a peer holds
// at most a few connections open (RemoteConnectionLimits.h). The push timer and the time-outs come
// from `timers`, the lock-out clock is `clock`. The public interface is main-thread only;
// `stop` and the starts return once the server thread has done them.
class RemoteServer {
  public:
    RemoteServer(MainQueue& mainQueue, MainQueue& timers, const HostClock& clock,
                 RemoteServerOptions options = {});
    ~RemoteServer();
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // Set before the starts; a changed token reaches the server at the next start.
    void setToken(std::string token) { token_ = std::move(token); }
    void setListenAddress(const QHostAddress& address) { options_.listenAddress = address; }
    void setStateProvider(std::function<RemoteDeckState()> provider);
    void setFire(std::function<void(const std::string& tileID)> fire);
    void setValue(std::function<void(const std::string& tileID, double value)> setValue);

    void stop();
    void startHTTP();
    void startWebSocket();
    void startPushTimer();

    // The ports actually listened on; 0 when that listener is not running.
    quint16 httpPort() const { return httpPort_; }
    quint16 webSocketPort() const { return webSocketPort_; }
    // Why the last start left a listener off ("<address>:<port> — <reason>"); none while both
    // listen or the server is stopped.
    const std::optional<std::string>& startError() const { return startError_; }

    static std::string pageHTML(int webSocketPort, std::string_view token);

    struct Handlers;

  private:
    template <class Work>
    void onServerThread(Work&& work);

    MainQueue& mainQueue_;
    RemoteServerOptions options_;
    std::string token_;
    std::shared_ptr<Handlers> handlers_;
    QThread thread_;
    RemoteWorker* worker_;  // lives on thread_
    quint16 httpPort_ = 0;
    quint16 webSocketPort_ = 0;
    std::optional<std::string> startError_;
};

}  // namespace qm
