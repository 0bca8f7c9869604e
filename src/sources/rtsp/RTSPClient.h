#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/MainQueue.h"
#include "base/PixelBuffer.h"
#include "base/SerialQueue.h"
#include "sources/rtsp/RTSPAuthorization.h"
#include "sources/rtsp/RTSPMessageReader.h"
#include "sources/rtsp/RTSPUrl.h"
#include "sources/rtsp/RTSPVideoDecoder.h"
#include "sources/rtsp/TcpConnection.h"

namespace qm {

// An RTSP/1.0 client for one camera: one TCP connection, OPTIONS, DESCRIBE, SETUP (the video
// track, interleaved on the same connection), PLAY, GET_PARAMETER every 25 s, and a reconnect
// 4 s after any failure, for as long as it is not stopped. Every field lives on `queue_`
// ("Quillmarrow.RTSP"); `start` posts work there and `stop` runs its teardown there. The reconnect
// delay and the keep-alive come from `scheduler`, whose work hops onto the queue; callbacks hold
// the client weakly. Pictures reach `onFrame` on the decode thread.
class RTSPClient : public std::enable_shared_from_this<RTSPClient> {
  public:
    using FrameHandler = std::function<void(PixelBufferRef)>;
    static constexpr double kReconnectDelay = 4.0;
    static constexpr double kKeepAliveInterval = 25.0;

    // `scheduler` must outlive the client.
    static std::shared_ptr<RTSPClient> create(const std::string& urlString, MainQueue& scheduler,
                                              FrameHandler onFrame);
    ~RTSPClient();
    RTSPClient(const RTSPClient&) = delete;
    RTSPClient& operator=(const RTSPClient&) = delete;

    void start();
    // Once it returns, no picture is delivered, the connection is closed and the client makes no
    // further use of the scheduler. Waits for the work already on the queue.
    void stop();

    const RTSPUrl& url() const { return url_; }

  private:
    struct PendingRequest {
        std::string method;
        std::string uri;
        std::vector<std::string> extra;
        std::function<void(const RTSPResponse&)> completion;
    };

    RTSPClient(const std::string& urlString, MainQueue& scheduler, FrameHandler onFrame);

    // Runs `step` on the queue after `seconds` of the scheduler, while the client exists.
    MainQueue::Token after(double seconds, std::function<void(RTSPClient&)> step);
    void cancelTimer(std::optional<MainQueue::Token>& token);

    void connect();
    void handleState(std::uint64_t connection, TcpConnection::State state);
    void handleReceive(std::uint64_t connection, std::vector<std::uint8_t> data, bool ended);
    void processBuffer();
    void send(PendingRequest request);
    void handleResponse(const RTSPResponse& response);
    void sendOptions();
    void handleDescribeReply(const RTSPResponse& response);
    void handleSetupReply(const RTSPResponse& response);
    void handlePlayReply(const RTSPResponse& response);
    void startKeepAlive();
    void sendKeepAlive();
    void scheduleReconnect();
    void teardown();
    void logFailure(const std::string& method, std::int64_t status) const;

    MainQueue& scheduler_;
    const FrameHandler onFrame_;
    const RTSPUrl url_;
    SerialQueue queue_{"Quillmarrow.RTSP"};  // first: destroyed after the connection below

    // All below: queue only.
    bool stopped_ = false;
    std::unique_ptr<TcpConnection> connection_;
    std::uint64_t connectionNumber_ = 0;  // events of an older connection are ignored
    std::int64_t cseq_ = 1;
    std::optional<std::string> sessionID_;
    RTSPAuthorization authorization_;
    std::deque<PendingRequest> pending_;
    RTSPMessageReader reader_;
    std::optional<MainQueue::Token> keepAliveTimer_;
    std::optional<MainQueue::Token> reconnectTimer_;  // at most one reconnect waits
    bool didRetryAuth_ = false;
    std::unique_ptr<RTSPVideoDecoder> video_;
};

}  // namespace qm
