#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/SerialQueue.h"

namespace qm {

// One outgoing TCP connection with a non-blocking socket. Its own thread resolves, connects,
// and waits on the socket; every event is posted to the owner's queue, so the owner's queue
// never blocks on the network. Reads are at most `kMaxRead` bytes and one read is outstanding
// at a time (`receive` asks for the next), so a slow owner holds back the peer rather than
// piling up data. `cancel` returns at once, even while a host name is being resolved: the
// thread finishes on its own, and nothing is delivered or touched on the queue afterwards.
class TcpConnection {
  public:
    static constexpr std::size_t kMaxRead = 65536;

    enum class State { ready, failed };
    struct Handlers {
        std::function<void(State)> onState;
        // Data received; empty with `ended` when the peer closed its side of the stream.
        std::function<void(std::vector<std::uint8_t> data, bool ended)> onReceive;
    };

    // Starts connecting at once. Handlers run on `queue`.
    TcpConnection(std::string host, std::uint16_t port, SerialQueue& queue, Handlers handlers);
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Asks for the next read; the first read is asked for by the constructor.
    void receive();
    // Queues bytes to be written in order.
    void send(std::span<const std::uint8_t> bytes);
    // Ends the connection; nothing is delivered afterwards.
    void cancel();

  private:
    // Shared with the connection's thread, which may outlive this object after `cancel`.
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace qm
