/*
 * Lets the main thread drive a worker that does the networking on its own thread. Work given to
 * onServerThread runs there while the caller waits, so its lambdas write the ports and the start
 * error without a lock. Start the page before the WebSocket: the page start resets the error, and
 * the WebSocket start takes the page's port for its allowed origins.
 */
#include "control/remote/RemoteServer.h"

#include "control/remote/RemotePage.h"
#include "control/remote/RemoteWorker.h"

namespace qm {

RemoteServer::RemoteServer(MainQueue& mainQueue, MainQueue& timers, const HostClock& clock,
                           RemoteServerOptions options)
    : mainQueue_(mainQueue),
      options_(std::move(options)),
      handlers_(std::make_shared<Handlers>()),
      worker_(new RemoteWorker(mainQueue, timers, clock, handlers_)) {
    thread_.setObjectName(QStringLiteral("Quillmarrow.Remote"));
    // The worker is created without a parent, since Qt cannot move an object that has one.
    worker_->moveToThread(&thread_);
    thread_.start();
}

RemoteServer::~RemoteServer() {
    // Deleted on its own thread while the event loop still runs; after quit this blocking call
    // would never return.
    onServerThread([this] { delete worker_; });
    thread_.quit();
    thread_.wait();
}

template <class Work>
void RemoteServer::onServerThread(Work&& work) {
    // Must not be called on the server thread itself: the blocking wait would then deadlock.
    QMetaObject::invokeMethod(worker_, std::forward<Work>(work), Qt::BlockingQueuedConnection);
}

void RemoteServer::setStateProvider(std::function<RemoteDeckState()> provider) {
    handlers_->stateProvider = std::move(provider);
}

void RemoteServer::setFire(std::function<void(const std::string&)> fire) {
    handlers_->fire = std::move(fire);
}

void RemoteServer::setValue(std::function<void(const std::string&, double)> setValue) {
    handlers_->setValue = std::move(setValue);
}

void RemoteServer::stop() {
    onServerThread([this] { worker_->stop(); });
    httpPort_ = webSocketPort_ = 0;
    startError_.reset();
}

// A start begins with the page; the WebSocket's error only counts when the page listens.
void RemoteServer::startHTTP() {
    onServerThread([this] {
        httpPort_ = worker_->startHTTP(options_.listenAddress, options_.httpPort,
                                       options_.webSocketPort, token_);
        startError_.reset();
        if (!httpPort_) startError_ = worker_->listenError();
    });
}

void RemoteServer::startWebSocket() {
    onServerThread([this] {
        webSocketPort_ =
            worker_->startWebSocket(options_.listenAddress, options_.webSocketPort, token_);
        if (!webSocketPort_ && !startError_) startError_ = worker_->listenError();
    });
}

void RemoteServer::startPushTimer() {
    onServerThread([this] { worker_->startPushTimer(); });
}

std::string RemoteServer::pageHTML(int webSocketPort, std::string_view token) {
    return remotePageHTML(webSocketPort, token);
}

}  // namespace qm
