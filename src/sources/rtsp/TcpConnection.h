#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/SerialQueue.h"

namespace qm {

// One outgoing TCP connection with a non-blocking socket. Its own thread resolves, connects,
// and waits on the socket; every event is posted to the owner's queue, so the owner's queue
// never blocks on the network. Reads are at most `kMaxRead` bytes and one read is outstanding
// at a time (`receive` asks for the next), so a slow owner holds back the peer rather than
// piling up data. No event is delivered by a connection after `cancel` has returned.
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
    // Closes the socket and ends the thread; nothing is delivered afterwards.
    void cancel();

  private:
    void run();
    bool connectSocket();
    bool waitWritable(int fd);
    void drainWakeups();
    void wake();
    void post(std::function<void(const Handlers&)> event);

    const std::string host_;
    const std::uint16_t port_;
    SerialQueue& queue_;
    std::shared_ptr<Handlers> handlers_;
    // Cleared by cancel, so events already posted go quiet.
    std::shared_ptr<std::atomic<bool>> live_ = std::make_shared<std::atomic<bool>>(true);

    int wakeFd_ = -1;
    int socket_ = -1;  // owned by the thread until it ends
    std::mutex lock_;
    std::vector<std::uint8_t> outgoing_;  // guarded by lock_
    bool readWanted_ = true;              // guarded by lock_
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

}  // namespace qm
