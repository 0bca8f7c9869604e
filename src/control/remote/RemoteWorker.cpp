/*
 * Accepts page requests and WebSocket clients on the server thread and passes commands and deck
 * state between them and the handlers on the main thread. An HTTP connection goes from admit
 * through readHTTP to a single answer. A WebSocket connection goes from admit into handshakes_ and
 * then clients_, its slot moving along, and has its commands obeyed only after it has presented
 * the token. Timer callbacks and encoded state come back through the mailbox, which posts them to
 * this thread's event loop, so the maps and lists need no lock. Callbacks name connections by id,
 * because an entry can be gone when one runs.
 */
#include "control/remote/RemoteWorker.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>
#include <algorithm>

#include "base/JsonFile.h"
#include "base/Log.h"
#include "control/remote/HttpRequestHead.h"
#include "control/remote/RemotePage.h"
#include "control/remote/RemoteToken.h"

namespace qm {

namespace {

constexpr qsizetype kMaxRequestHead = 16 * 1024;
constexpr double kRequestSeconds = 5;
constexpr double kHandshakeSeconds = 5;
constexpr double kAuthoriseSeconds = 10;
constexpr qint64 kMaxMessageBytes = 64 * 1024;
constexpr std::size_t kMaxClients = 16;
constexpr double kPushSeconds = 1;
constexpr double kAcceptRetrySeconds = 0.25;

QByteArray httpResponse(bool authorised, std::string_view body) {
    QByteArray response = authorised ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 403 Forbidden\r\n";
    response += "Content-Type: text/html; charset=utf-8\r\n";
    // The length counts bytes, not characters: the refusal body has 79 characters but takes 83
    // bytes, since each of its two arrows needs three in UTF-8.
    response += "Content-Length: " + QByteArray::number(qulonglong(body.size())) + "\r\n";
    response += "Connection: close\r\n";
    // The page holds the token in its URL and its script: no-store keeps it out of caches, and
    // no-referrer keeps the URL out of later requests' Referer headers.
    response += "Cache-Control: no-store\r\n";
    response += "Referrer-Policy: no-referrer\r\n";
    response += "X-Content-Type-Options: nosniff\r\n\r\n";
    response.append(body.data(), qsizetype(body.size()));
    return response;
}

// An IPv6 address needs brackets, or its colons would run into the port: ::1 with port 13378
// becomes [::1]:13378.
QString hostInURL(const QHostAddress& address) {
    return address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString() + "]"
                                                               : address.toString();
}

}  // namespace

// The lock is held across the post, so the destructor cannot clear the pointer between the test
// and the call. The work is queued even when the caller is already on the worker's thread.
void RemoteMailbox::deliver(std::function<void(RemoteWorker&)> work) {
    std::lock_guard guard(lock);
    if (!worker) return;
    // Qt drops events posted to an object that is deleted before they run.
    QMetaObject::invokeMethod(
        worker, [target = worker, work = std::move(work)] { work(*target); }, Qt::QueuedConnection);
}

RemoteWorker::RemoteWorker(MainQueue& mainQueue, MainQueue& timers, const HostClock& clock,
                           std::weak_ptr<RemoteServer::Handlers> handlers)
    : mainQueue_(mainQueue),
      timers_(timers),
      handlers_(std::move(handlers)),
      mailbox_(std::make_shared<RemoteMailbox>()),
      lockout_(clock) {
    mailbox_->worker = this;
}

RemoteWorker::~RemoteWorker() {
    {
        // Cleared before the teardown, so that a timer or the main thread delivering from now on
        // finds no worker; a delivery already under way finishes its post first.
        std::lock_guard guard(mailbox_->lock);
        mailbox_->worker = nullptr;
    }
    stop();
}

// Runs `work` on the server thread after the delay. The timer holds the mailbox weakly and may
// outlive the worker. Cancelling stops the timer but not work the mailbox has already posted, so a
// callback has to check again that its target, or its generation, is still current.
void RemoteWorker::after(double seconds, std::function<void(RemoteWorker&)> work,
                         MainQueue::Token* token) {
    const auto id = timers_.postAfter(
        seconds, [mailbox = std::weak_ptr<RemoteMailbox>(mailbox_), work = std::move(work)] {
            if (auto box = mailbox.lock()) box->deliver(work);
        });
    if (token) *token = id;
}

// Returns without waiting, which it must: the main thread may itself be blocked in onServerThread.
// Work that comes up after the server has released its handlers is dropped.
void RemoteWorker::toMain(std::function<void(RemoteServer::Handlers&)> work) {
    mainQueue_.post([handlers = handlers_, work = std::move(work)] {
        if (auto alive = handlers.lock()) work(*alive);
    });
}

void RemoteWorker::stop() {
    delete http_;
    http_ = nullptr;
    delete webSocketTcp_;
    webSocketTcp_ = nullptr;
    for (auto& [id, connection] : httpConnections_) {
        timers_.cancel(connection.timeout);
        connection.socket->abort();
        connection.socket->deleteLater();
    }
    httpConnections_.clear();
    // Handshakes and clients are moved out of the members before they are closed, so that a signal
    // raised meanwhile finds no entry and cannot erase from the container being walked.
    auto handshakes = std::move(handshakes_);
    handshakes_.clear();
    for (auto& [id, handshake] : handshakes) {
        timers_.cancel(handshake.timeout);
        // Only detached, not deleted: the WebSocket server owns these sockets until the upgrade.
        if (handshake.socket) handshake.socket->disconnect(this);
    }
    auto clients = std::move(clients_);
    clients_.clear();
    for (auto& client : clients) {
        timers_.cancel(client.authTimeout);
        client.socket->disconnect(this);
        client.socket->abort();
        client.socket->deleteLater();
    }
    delete webSocket_;
    webSocket_ = nullptr;
    // Ends the running chain of ticks. If the timer was started as generation 1, this makes it 2,
    // and the tick still waiting with 1 returns without scheduling another.
    ++pushGeneration_;
}

void RemoteWorker::noteListenError(const QHostAddress& address, quint16 port,
                                   const QString& reason) {
    listenError_ =
        (hostInURL(address) + ":" + QString::number(port) + " — " + reason).toStdString();
}

quint16 RemoteWorker::startHTTP(const QHostAddress& address, quint16 port, quint16 webSocketPort,
                                const std::string& token) {
    token_ = token;
    // Provisional: startWebSocket replaces it with the port really bound. The page is built for
    // each request, so later requests get the new value.
    pageWebSocketPort_ = webSocketPort;
    // Expects http_ to be null, as stop leaves it, because the pointer is overwritten here.
    http_ = new QTcpServer(this);
    if (!http_->listen(address, port)) {
        qCWarning(lcControl).noquote() << "The remote page cannot listen on" << address.toString()
                                       << port << ":" << http_->errorString();
        noteListenError(address, port, http_->errorString());
        delete http_;
        http_ = nullptr;
        return 0;
    }
    connect(http_, &QTcpServer::newConnection, this, &RemoteWorker::acceptHTTP);
    retryAfterAcceptErrors(http_);
    return http_->serverPort();
}

// A listener stops accepting after an error such as running out of descriptors; it would stay
// shut after they are free again.
void RemoteWorker::retryAfterAcceptErrors(QTcpServer* listener) {
    connect(listener, &QTcpServer::acceptError, this, [this, listener] {
        if (!acceptFailing_) {
            qCWarning(lcControl).noquote()
                << "The remote server cannot accept connections:" << listener->errorString()
                << "- trying again.";
        }
        acceptFailing_ = true;
        // The pause keeps a lasting shortage from turning into a tight loop. The QPointer becomes
        // null if stop deletes the listener before the quarter second is over.
        after(
            kAcceptRetrySeconds,
            [listener = QPointer<QTcpServer>(listener)](RemoteWorker&) {
                if (listener) listener->resumeAccepting();
            },
            nullptr);
    });
}

// A place under the limits for a new connection, or none: then it is closed at once.
std::optional<RemoteConnectionSlot> RemoteWorker::admit(QTcpSocket* socket) {
    // The arrival of any connection, even one refused below, shows that accepting works again, so
    // the next failure is logged anew.
    acceptFailing_ = false;
    std::optional<RemoteConnectionSlot> slot;
    // The lock-out is asked first, so a locked-out peer does not take up a slot.
    if (!lockout_.isLockedOut(socket->peerAddress())) slot = limits_.open(socket->peerAddress());
    if (!slot) {
        socket->abort();
        socket->deleteLater();
    }
    return slot;
}

void RemoteWorker::acceptHTTP() {
    // One newConnection signal can stand for several waiting connections, so the queue is emptied.
    while (auto* socket = http_->nextPendingConnection()) {
        auto slot = admit(socket);
        if (!slot) continue;
        const auto id = nextID_++;
        auto& connection = httpConnections_[id];
        connection.socket = socket;
        connection.slot = std::move(*slot);
        // A peer that has not sent a complete head after 5 seconds gets the refusal page, which
        // also closes the connection.
        after(
            kRequestSeconds,
            [id](RemoteWorker& self) {
                auto found = self.httpConnections_.find(id);
                if (found != self.httpConnections_.end() && !found->second.answered) {
                    self.respondHTTP(found->second, false);
                }
            },
            &connection.timeout);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { readHTTP(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { dropHTTP(id); });
    }
}

void RemoteWorker::readHTTP(std::uint64_t id) {
    auto found = httpConnections_.find(id);
    if (found == httpConnections_.end()) return;
    auto& connection = found->second;
    // Read even when the answer has gone out, so that late bytes are discarded instead of piling
    // up in the socket.
    const QByteArray bytes = connection.socket->readAll();
    if (connection.answered) return;
    connection.received += bytes;
    const auto parsed = parseHttpRequestHead(connection.received);
    switch (parsed.status) {
        case HttpHeadStatus::incomplete:
            // 16,383 bytes without an end of the head still wait for more; at 16,384 the request
            // is refused.
            if (connection.received.size() >= kMaxRequestHead) respondHTTP(connection, false);
            return;
        case HttpHeadStatus::notUtf8:
            // The abort can emit disconnected and so reach dropHTTP by itself; the explicit call
            // then finds no entry. `connection` must not be used after this.
            connection.socket->abort();
            dropHTTP(id);
            return;
        case HttpHeadStatus::malformed:
            respondHTTP(connection, false);
            return;
        case HttpHeadStatus::complete:
            break;
    }
    // Only a wrong token counts as a failed attempt: browsers ask for other things without one.
    const auto presented = parsed.head.queryValue("k");
    // When the server's own token does not have the accepted form, a presented token counts as
    // wrong even if it is identical.
    const bool wrongToken =
        presented && !(isAcceptableRemoteToken(token_) && remoteTokensEqual(*presented, token_));
    if (wrongToken) lockout_.recordFailure(connection.socket->peerAddress());
    // A long head can arrive complete in one read and so bypass the limit above; its closing blank
    // line must therefore begin before byte 16,384.
    respondHTTP(connection, presented && !wrongToken &&
                                connection.received.indexOf("\r\n\r\n") < kMaxRequestHead);
}

void RemoteWorker::respondHTTP(HttpConnection& connection, bool authorised) {
    // Set first, so that bytes arriving later and a time-out already posted do not produce a
    // second answer.
    connection.answered = true;
    timers_.cancel(connection.timeout);
    // Kept in a named string because the string_view passed to httpResponse points into it.
    const std::string page = authorised ? remotePageHTML(pageWebSocketPort_, token_) : "";
    connection.socket->write(
        httpResponse(authorised, authorised ? std::string_view(page) : kRemoteForbiddenBody));
    // Sends what is still buffered before it closes. The disconnected signal then leads to
    // dropHTTP, which erases the entry, so `connection` must not be touched after this call.
    connection.socket->disconnectFromHost();
}

void RemoteWorker::dropHTTP(std::uint64_t id) {
    auto found = httpConnections_.find(id);
    if (found == httpConnections_.end()) return;
    timers_.cancel(found->second.timeout);
    // deleteLater, because this can run inside the socket's own disconnected signal.
    found->second.socket->deleteLater();
    httpConnections_.erase(found);
}

quint16 RemoteWorker::startWebSocket(const QHostAddress& address, quint16 port,
                                     const std::string& token) {
    token_ = token;
    // This server never listens itself. webSocketTcp_ accepts the connections and hands them over,
    // so that the limits, the lock-out and the handshake time-out apply before the upgrade.
    webSocket_ =
        new QWebSocketServer(QStringLiteral("Quillmarrow"), QWebSocketServer::NonSecureMode, this);
    // The connection has to be direct: the server reads the verdict as soon as the signal returns,
    // and a queued slot would answer too late.
    connect(webSocket_, &QWebSocketServer::originAuthenticationRequired, this,
            &RemoteWorker::checkOrigin, Qt::DirectConnection);
    connect(webSocket_, &QWebSocketServer::newConnection, this, [this] {
        while (webSocket_->hasPendingConnections()) {
            auto* socket = webSocket_->nextPendingConnection();
            // The slot comes from the pending handshake; an upgraded socket that matches none is
            // closed.
            if (auto slot = completeHandshake(*socket)) {
                addClient(socket, std::move(*slot));
            } else {
                socket->abort();
                socket->deleteLater();
            }
        }
    });
    webSocketTcp_ = new QTcpServer(this);
    if (!webSocketTcp_->listen(address, port)) {
        qCWarning(lcControl).noquote()
            << "The remote WebSocket cannot listen on" << address.toString() << port << ":"
            << webSocketTcp_->errorString();
        noteListenError(address, port, webSocketTcp_->errorString());
        delete webSocketTcp_;
        webSocketTcp_ = nullptr;
        return 0;
    }
    connect(webSocketTcp_, &QTcpServer::newConnection, this, &RemoteWorker::acceptWebSocket);
    retryAfterAcceptErrors(webSocketTcp_);
    pageWebSocketPort_ = webSocketTcp_->serverPort();

    // Needs startHTTP to have run: without a page listener the port is 0 and the origin of a page
    // served elsewhere does not match.
    const QString pagePort = QString::number(http_ ? http_->serverPort() : 0);
    allowedOrigins_ = {"http://" + hostInURL(address) + ":" + pagePort};
    if (address.isLoopback()) {
        allowedOrigins_ << "http://localhost:" + pagePort << "http://127.0.0.1:" + pagePort;
    }
    return webSocketTcp_->serverPort();
}

void RemoteWorker::checkOrigin(QWebSocketCorsAuthenticator* authenticator) {
    // Clients other than browsers send no Origin; a browser's must be the page's own.
    const QString origin = authenticator->origin();
    authenticator->setAllowed(origin.isEmpty() || allowedOrigins_.contains(origin));
}

// The WebSocket server gives sockets handed to it no handshake time-out of its own.
void RemoteWorker::acceptWebSocket() {
    while (auto* socket = webSocketTcp_->nextPendingConnection()) {
        // Counts upgraded clients only; handshakes still under way are caught in addClient.
        if (clients_.size() >= kMaxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto slot = admit(socket);
        if (!slot) continue;
        const auto id = nextID_++;
        auto& handshake = handshakes_[id];
        handshake.socket = socket;
        handshake.slot = std::move(*slot);
        after(
            kHandshakeSeconds, [id](RemoteWorker& self) { self.handshakeTimedOut(id); },
            &handshake.timeout);
        // Refused handshakes and peers that leave end here; the WebSocket server deletes them.
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { forgetHandshake(id); });
        connect(socket, &QObject::destroyed, this, [this, id] { forgetHandshake(id); });
        // Handed over last: completeHandshake looks for the entry made above, and a socket that
        // ends during the upgrade must find its handlers connected.
        webSocket_->handleConnection(socket);
    }
}

void RemoteWorker::handshakeTimedOut(std::uint64_t id) {
    auto found = handshakes_.find(id);
    if (found == handshakes_.end()) return;
    // Copied because forgetHandshake erases the entry. Forgetting first also detaches the socket,
    // so the abort does not lead back here.
    const QPointer<QTcpSocket> socket = found->second.socket;
    forgetHandshake(id);
    if (socket) socket->abort();
}

void RemoteWorker::forgetHandshake(std::uint64_t id) {
    auto found = handshakes_.find(id);
    if (found == handshakes_.end()) return;
    timers_.cancel(found->second.timeout);
    // When the call comes from the destroyed signal, Qt has already cleared the QPointer, so the
    // dying socket is not touched.
    if (found->second.socket) found->second.socket->disconnect(this);
    handshakes_.erase(found);
}

// The upgraded socket keeps the connection's peer address and port.
std::optional<RemoteConnectionSlot> RemoteWorker::completeHandshake(const QWebSocket& socket) {
    for (auto& [id, handshake] : handshakes_) {
        if (handshake.socket && handshake.socket->peerPort() == socket.peerPort() &&
            handshake.socket->peerAddress() == socket.peerAddress()) {
            // Moved out before forgetHandshake erases the entry, so the connection stays counted
            // across the upgrade. The loop must end here, since its current element is gone.
            auto slot = std::move(handshake.slot);
            forgetHandshake(id);
            return slot;
        }
    }
    return std::nullopt;
}

void RemoteWorker::addClient(QWebSocket* socket, RemoteConnectionSlot slot) {
    // With 15 clients and 3 handshakes under way, all three passed the check in acceptWebSocket;
    // the first to finish becomes the 16th client and the other two are closed here.
    if (clients_.size() >= kMaxClients) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    Client client;
    client.id = nextID_++;
    client.socket = socket;
    client.slot = std::move(slot);
    client.peer = socket->peerAddress();
    const auto id = client.id;
    after(
        kAuthoriseSeconds,
        [id](RemoteWorker& self) {
            if (auto* silent = self.client(id); silent && !silent->authed) {
                silent->socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
                // Removed at once instead of on disconnected, which a peer could delay by not
                // answering the close.
                self.removeClient(id);
            }
        },
        &client.authTimeout);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, id](const QString& text) { handleMessage(id, text.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, id](const QByteArray& bytes) { handleMessage(id, bytes); });
    connect(socket, &QWebSocket::disconnected, this, [this, id] { removeClient(id); });
    // `after` has already filled in authTimeout, so the token moves into the list with the client.
    clients_.push_back(std::move(client));
}

// The pointer holds only until clients_ next changes, because adding or erasing can move the
// elements.
RemoteWorker::Client* RemoteWorker::client(std::uint64_t id) {
    auto found = std::find_if(clients_.begin(), clients_.end(),
                              [id](const Client& c) { return c.id == id; });
    return found == clients_.end() ? nullptr : &*found;
}

void RemoteWorker::removeClient(std::uint64_t id) {
    auto found = std::find_if(clients_.begin(), clients_.end(),
                              [id](const Client& c) { return c.id == id; });
    if (found == clients_.end()) return;
    timers_.cancel(found->authTimeout);
    // Detached first, so that closing signals do not come back for a client that is gone;
    // deleteLater, because one of those signals may be running now.
    found->socket->disconnect(this);
    found->socket->deleteLater();
    clients_.erase(found);
}

void RemoteWorker::refuse(Client& client) {
    lockout_.recordFailure(client.peer);
    // Copied because close can emit disconnected, whose handler erases the client that the
    // reference points to. Callers must not use their pointer after refuse either.
    const auto id = client.id;
    client.socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    removeClient(id);
}

void RemoteWorker::handleMessage(std::uint64_t id, const QByteArray& message) {
    auto* sender = client(id);
    if (!sender) return;
    const auto parsed = parseStoredJson(std::string_view(message.data(), size_t(message.size())));
    if (!parsed || !parsed->is_object()) {
        // Before it has authorised, a client may send nothing but its authorisation.
        if (!sender->authed) refuse(*sender);
        return;
    }
    const Json& object = *parsed;
    // Examined whether or not the client is already authorised: the right token sent again brings
    // a fresh state, and a wrong one costs an authorised client its connection.
    if (auto auth = object.find("auth"); auth != object.end() && auth->is_string()) {
        const auto& presented = auth->get_ref<const std::string&>();
        if (!isAcceptableRemoteToken(token_) || !remoteTokensEqual(presented, token_)) {
            refuse(*sender);
            return;
        }
        sender->authed = true;
        timers_.cancel(sender->authTimeout);
        // Sent straight away, so a new client does not have to wait for the next tick.
        pushState({id});
        return;
    }
    if (!sender->authed) {
        refuse(*sender);
        return;
    }
    const auto type = object.find("type");
    if (type == object.end() || !type->is_string()) return;
    const auto tile = object.find("id");
    if (tile == object.end() || !tile->is_string()) return;
    const std::string tileID = tile->get<std::string>();
    if (*type == "fire") {
        toMain([tileID](RemoteServer::Handlers& handlers) {
            if (handlers.fire) handlers.fire(tileID);
        });
    } else if (*type == "set") {
        const auto value = object.find("value");
        if (value == object.end() || !value->is_number()) return;
        // The number is copied out because the parsed message is gone when the main thread runs
        // this. {"type":"set","id":"a","value":1} ends as setValue("a", 1.0).
        toMain([tileID, number = value->get<double>()](RemoteServer::Handlers& handlers) {
            if (handlers.setValue) handlers.setValue(tileID, number);
        });
    }
}

void RemoteWorker::startPushTimer() {
    // A second start does not double the pushes: it raises the generation, and the earlier chain
    // ends at its next tick.
    const auto generation = ++pushGeneration_;
    after(
        kPushSeconds, [generation](RemoteWorker& self) { self.pushTick(generation); }, nullptr);
}

void RemoteWorker::pushTick(std::uint64_t generation) {
    if (generation != pushGeneration_) return;
    // Scheduled before the early return, so the chain goes on while no client is connected.
    after(
        kPushSeconds, [generation](RemoteWorker& self) { self.pushTick(generation); }, nullptr);
    if (clients_.empty()) return;
    std::vector<std::uint64_t> authed;
    for (const auto& c : clients_)
        if (c.authed) authed.push_back(c.id);
    pushState(std::move(authed));
}

// Crosses threads twice: the provider runs and the state is encoded on the main thread, then the
// bytes return to the server thread for sending. Clients may leave in between, so ids travel and
// not pointers.
void RemoteWorker::pushState(std::vector<std::uint64_t> ids) {
    toMain([ids = std::move(ids),
            mailbox = std::weak_ptr<RemoteMailbox>(mailbox_)](RemoteServer::Handlers& handlers) {
        if (!handlers.stateProvider) return;
        const RemoteDeckState state = handlers.stateProvider();
        QByteArray bytes;
        // dump throws when a string is not valid UTF-8. This push is then skipped, and a later
        // tick tries again.
        try {
            const Json message = {{"type", "state"},
                                  {"deck", state.deck},
                                  {"tiles", state.tiles},
                                  {"cols", state.cols}};
            bytes = QByteArray::fromStdString(message.dump());
        } catch (const Json::exception& e) {
            qCWarning(lcControl) << "Cannot encode the remote deck state:" << e.what();
            return;
        }
        if (auto box = mailbox.lock()) {
            box->deliver([ids, bytes](RemoteWorker& self) { self.sendState(ids, bytes); });
        }
    });
}

void RemoteWorker::sendState(const std::vector<std::uint64_t>& ids, const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    for (const auto id : ids) {
        // An id whose client has left since the push was requested is skipped.
        if (auto* receiver = client(id)) receiver->socket->sendTextMessage(text);
    }
}

}  // namespace qm
