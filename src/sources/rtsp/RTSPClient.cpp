/*
 * Drives one camera session as a chain of replies: each completion sends the next request, from
 * OPTIONS through DESCRIBE and SETUP to PLAY, after which a timer keeps the session alive.
 * Received bytes go through the message reader, which yields either video packets for the decoder
 * or responses for the oldest waiting request. Failures meet in scheduleReconnect, which drops the
 * connection and later calls connect to start over with fresh state. Each connection has a number,
 * so that late events and timers of an earlier one can be told apart.
 */
#include "sources/rtsp/RTSPClient.h"

#include "sources/SourceLog.h"
#include "sources/rtsp/SessionDescription.h"
#include "sources/rtsp/Utf8.h"

namespace qm {
namespace {

constexpr const char* kUserAgent = "User-Agent: Quillmarrow";

std::string joinedRequest(const std::vector<std::string>& lines) {
    std::string message;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) message += "\r\n";
        message += lines[i];
    }
    // The empty line ends the header; these requests carry no body.
    return message + "\r\n\r\n";
}

}  // namespace

std::shared_ptr<RTSPClient> RTSPClient::create(const std::string& urlString, MainQueue& scheduler,
                                               FrameHandler onFrame) {
    // The constructor is private, so make_shared cannot reach it. The shared pointer must exist
    // before start(), which relies on weak_from_this.
    return std::shared_ptr<RTSPClient>(new RTSPClient(urlString, scheduler, std::move(onFrame)));
}

RTSPClient::RTSPClient(const std::string& urlString, MainQueue& scheduler, FrameHandler onFrame)
    : scheduler_(scheduler), onFrame_(std::move(onFrame)), url_(RTSPUrl::parse(urlString)) {
    // Holds a bare this: the decoder belongs to the client, and the destructor invalidates it
    // first.
    video_ = std::make_unique<RTSPVideoDecoder>(url_.host, [this](PixelBufferRef picture) {
        if (onFrame_) onFrame_(std::move(picture));
    });
}

RTSPClient::~RTSPClient() {
    video_->invalidate();
    cancelTimer(keepAliveTimer_);
    cancelTimer(reconnectTimer_);
    if (connection_) connection_->cancel();
}

void RTSPClient::start() {
    queue_.async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        // Must come before connect(), which does nothing while stopped_ is set.
        self->stopped_ = false;
        if (self->url_.refusedForControlCharacters) {
            logSourceWarning("RTSP URL refused: it holds a control character");
            return;
        }
        self->connect();
    });
}

void RTSPClient::stop() {
    // Comes before the wait below, so pictures are cut off while earlier work on the queue still
    // finishes.
    video_->invalidate();
    // Done before returning, so that the owner may release the client and then end the scheduler:
    // work still queued here may otherwise reach the scheduler after both are gone.
    queue_.sync([this] { teardown(); });
}

// Two hops, from the scheduler to the queue, and the client is looked up again at each because it
// may be gone by then. Cancelling the token cannot recall a step that has already moved to the
// queue, so steps have to check the client's state themselves.
MainQueue::Token RTSPClient::after(double seconds, std::function<void(RTSPClient&)> step) {
    return scheduler_.postAfter(seconds, [weak = weak_from_this(), step = std::move(step)] {
        auto self = weak.lock();
        if (!self) return;
        self->queue_.async([weak, step] {
            if (auto client = weak.lock()) step(*client);
        });
    });
}

void RTSPClient::cancelTimer(std::optional<MainQueue::Token>& token) {
    if (token) scheduler_.cancel(*token);
    token.reset();
}

void RTSPClient::connect() {
    // An empty host ends here without a retry.
    if (stopped_ || url_.host.empty()) return;
    // Clears what belongs to one connection. authorization_ stays, so a reconnect sends it from
    // the first request on; if the server answers 401, the cleared didRetryAuth_ allows one new
    // challenge.
    reader_.reset();
    pending_.clear();
    sessionID_.reset();
    cseq_ = 1;
    didRetryAuth_ = false;
    video_->resetConnection();

    // Raised before the old connection is released, so an event that still carries number 1 is
    // ignored once the count is 2.
    const std::uint64_t number = ++connectionNumber_;
    std::weak_ptr<RTSPClient> weak = weak_from_this();
    TcpConnection::Handlers handlers;
    handlers.onState = [weak, number](TcpConnection::State state) {
        if (auto self = weak.lock()) self->handleState(number, state);
    };
    handlers.onReceive = [weak, number](std::vector<std::uint8_t> data, bool ended) {
        if (auto self = weak.lock()) self->handleReceive(number, std::move(data), ended);
    };
    connection_.reset();
    connection_ = std::make_unique<TcpConnection>(url_.host, url_.port, queue_, handlers);
}

void RTSPClient::handleState(std::uint64_t connection, TcpConnection::State state) {
    // Both tests are needed: scheduleReconnect drops the connection without changing the number.
    if (connection != connectionNumber_ || !connection_) return;
    if (state == TcpConnection::State::ready) {
        sendOptions();
    } else {
        scheduleReconnect();
    }
}

void RTSPClient::handleReceive(std::uint64_t connection, std::vector<std::uint8_t> data,
                               bool ended) {
    if (connection != connectionNumber_ || !connection_) return;
    // Bytes that arrive together with the end of the stream are still processed before the
    // reconnect.
    if (!data.empty()) {
        reader_.append(data);
        processBuffer();
    }
    if (ended) return scheduleReconnect();
    // Checked again because processBuffer may have dropped the connection. Each receive is asked
    // for only after the previous data has been handled.
    if (!stopped_ && connection_ && connection == connectionNumber_) connection_->receive();
}

void RTSPClient::processBuffer() {
    const std::uint64_t connection = connectionNumber_;
    // A message may end this connection (a failed request); what follows it is not read.
    while (connection_ && connection == connectionNumber_) {
        auto message = reader_.next();
        if (std::holds_alternative<RTSPMessageReader::NeedMore>(message)) return;
        if (std::holds_alternative<RTSPMessageReader::Broken>(message)) {
            return scheduleReconnect();
        }
        if (auto* frame = std::get_if<RTSPInterleavedFrame>(&message)) {
            // Channel 0 is the first of the pair 0-1 that SETUP asks for; frames on other channels
            // are dropped.
            if (frame->channel == 0) video_->handleRTP(frame->payload);
        } else {
            handleResponse(std::get<RTSPResponse>(message));
        }
    }
}

void RTSPClient::send(PendingRequest request) {
    std::vector<std::string> lines = {request.method + " " + request.uri + " RTSP/1.0",
                                      "CSeq: " + std::to_string(cseq_), kUserAgent};
    ++cseq_;
    if (sessionID_) lines.push_back("Session: " + *sessionID_);
    // Built at each sending, so a repeated request gets a value for its own method and URI as well
    // as a new CSeq.
    if (authorization_) {
        lines.push_back("Authorization: " + authorization_(request.method, request.uri));
    }
    lines.insert(lines.end(), request.extra.begin(), request.extra.end());
    // Moved only after the lines above have read its fields. Replies are matched by their order in
    // this queue, not by CSeq.
    pending_.push_back(std::move(request));
    const std::string message = joinedRequest(lines);
    if (connection_) {
        connection_->send(
            std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
    }
}

void RTSPClient::handleResponse(const RTSPResponse& response) {
    if (pending_.empty()) return;
    // Taken off the queue before the completion runs, because completions call send(), which
    // appends to it.
    PendingRequest request = std::move(pending_.front());
    pending_.pop_front();
    // One retry for each connection. A second 401 goes to the completion like any other status, so
    // wrong credentials cannot loop here.
    if (response.status == 401 && url_.username && url_.password && !didRetryAuth_) {
        didRetryAuth_ = true;
        if (const auto* challenge = response.header("www-authenticate")) {
            authorization_ = configureAuthorization(*challenge, *url_.username, *url_.password);
            // Repeats the same request with its completion, so the chain goes on as if the 401 had
            // not come.
            return send(std::move(request));
        }
    }
    request.completion(response);
}

void RTSPClient::sendOptions() {
    // The status of OPTIONS is not looked at; any reply leads to DESCRIBE. The completions may
    // hold a bare this because they wait in the client's own pending_.
    send({"OPTIONS", url_.requestURL, {}, [this](const RTSPResponse&) {
              send({"DESCRIBE",
                    url_.requestURL,
                    {"Accept: application/sdp"},
                    [this](const RTSPResponse& answer) { handleDescribeReply(answer); }});
          }});
}

void RTSPClient::handleDescribeReply(const RTSPResponse& response) {
    const std::string_view body(reinterpret_cast<const char*>(response.body.data()),
                                response.body.size());
    if (response.status != 200 || !isValidUtf8(body)) {
        logFailure("DESCRIBE", response.status);
        return scheduleReconnect();
    }
    auto description = SessionDescription::parse(body);
    video_->setParameterSets(std::move(description.sps), std::move(description.pps));
    // The track's control value is resolved against Content-Base, else Content-Location, else the
    // requested URL.
    std::string baseURL = url_.requestURL;
    if (const auto* base = response.header("content-base")) {
        baseURL = *base;
    } else if (const auto* location = response.header("content-location")) {
        baseURL = *location;
    }
    const std::string setup = setupURL(baseURL, description.control);
    send({"SETUP",
          setup,
          {"Transport: RTP/AVP/TCP;unicast;interleaved=0-1"},
          [this](const RTSPResponse& answer) { handleSetupReply(answer); }});
}

void RTSPClient::handleSetupReply(const RTSPResponse& response) {
    if (response.status != 200) {
        logFailure("SETUP", response.status);
        return scheduleReconnect();
    }
    if (const auto* session = response.header("session")) {
        // Cuts off parameters: "12345;timeout=60" gives 12345. Without a semicolon find returns
        // npos and the whole value is kept.
        const std::string id = session->substr(0, session->find(';'));
        if (!id.empty()) sessionID_ = id;
    }
    send({"PLAY", url_.requestURL, {"Range: npt=0.000-"}, [this](const RTSPResponse& answer) {
              handlePlayReply(answer);
          }});
}

void RTSPClient::handlePlayReply(const RTSPResponse& response) {
    if (response.status != 200) {
        logFailure("PLAY", response.status);
        return scheduleReconnect();
    }
    startKeepAlive();
}

void RTSPClient::startKeepAlive() {
    cancelTimer(keepAliveTimer_);
    const std::uint64_t connection = connectionNumber_;
    // Each round arms the next one. The captured number ends the chain once another connection has
    // taken over.
    keepAliveTimer_ = after(kKeepAliveInterval, [connection](RTSPClient& client) {
        if (client.stopped_ || connection != client.connectionNumber_ || !client.connection_) {
            return;
        }
        client.sendKeepAlive();
        client.startKeepAlive();
    });
}

void RTSPClient::sendKeepAlive() {
    // The reply is ignored, but its empty completion must still be queued, or later replies would
    // be matched to the wrong request.
    send({"GET_PARAMETER", url_.requestURL, {}, [](const RTSPResponse&) {}});
}

void RTSPClient::scheduleReconnect() {
    // Several failures of one connection lead to a single reconnect.
    if (stopped_ || reconnectTimer_) return;
    cancelTimer(keepAliveTimer_);
    connection_.reset();
    reconnectTimer_ = after(kReconnectDelay, [](RTSPClient& client) {
        // Cleared first: a token left here would make the next failure return early and no
        // reconnect would follow.
        client.reconnectTimer_.reset();
        client.connect();
    });
}

void RTSPClient::teardown() {
    // Set first, so that connect and scheduleReconnect do nothing from here on.
    stopped_ = true;
    cancelTimer(keepAliveTimer_);
    cancelTimer(reconnectTimer_);
    video_->dropDecoder();
    connection_.reset();
}

void RTSPClient::logFailure(const std::string& method, std::int64_t status) const {
    // Logs the host alone, since the URL can hold a user name and password.
    logSourceWarning("RTSP " + method + " failed (" + std::to_string(status) + ") for " +
                     url_.host);
}

}  // namespace qm
