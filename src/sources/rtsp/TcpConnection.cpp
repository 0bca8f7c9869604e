/*
 * Runs one TCP connection on a detached thread that resolves, connects and then loops in `poll`
 * over the socket and an eventfd. The owner's calls change flags or the outgoing buffer under a
 * lock and then write to the eventfd, which makes the thread look at them again. Results travel
 * back through `post`, which queues them for the owner as long as the connection is live. `Shared`
 * holds all this state and is kept alive by the owner, the thread and each queued event.
 */
#include "sources/rtsp/TcpConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace qm {

struct TcpConnection::Shared : std::enable_shared_from_this<Shared> {
    Shared(std::string host, std::uint16_t port, SerialQueue& queue, Handlers handlers)
        : host(std::move(host)),
          port(port),
          queue(queue),
          handlers(std::make_shared<Handlers>(std::move(handlers))),
          wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Shared() {
        if (wakeFd >= 0) ::close(wakeFd);
    }

    void run();
    bool connectSocket();
    bool waitWritable(int fd);
    void drainWakeups();
    void wake();
    void post(std::function<void(const Handlers&)> event);

    const std::string host;
    const std::uint16_t port;
    SerialQueue& queue;  // used only while `live`, under postLock
    const std::shared_ptr<Handlers> handlers;
    const int wakeFd;  // closed by the last owner
    std::atomic<bool> cancelled{false};

    // Separate from `lock`, so delivery and cancelling do not contend with the buffer and the read
    // flag.
    std::mutex postLock;
    bool live = true;  // guarded by postLock: cleared by cancel

    std::mutex lock;
    std::vector<std::uint8_t> outgoing;  // guarded by lock
    bool readWanted = true;              // guarded by lock

    int socketFd = -1;  // the thread's own
};

TcpConnection::TcpConnection(std::string host, std::uint16_t port, SerialQueue& queue,
                             Handlers handlers)
    : shared_(std::make_shared<Shared>(std::move(host), port, queue, std::move(handlers))) {
    // The thread holds its own reference, so `Shared` and its descriptors outlive this object if
    // the thread is still resolving a name.
    std::thread([shared = shared_] { shared->run(); }).detach();
}

TcpConnection::~TcpConnection() { cancel(); }

void TcpConnection::cancel() {
    {
        // Waits for a `post` that is using the queue. Once `live` is false no later one touches
        // it, so the owner may let the queue go after this returns.
        std::lock_guard guard(shared_->postLock);
        shared_->live = false;
    }
    if (shared_->cancelled.exchange(true)) return;
    shared_->wake();
}

void TcpConnection::receive() {
    {
        std::lock_guard guard(shared_->lock);
        shared_->readWanted = true;
    }
    shared_->wake();
}

// The bytes go in before the wakeup; in the other order the thread could wake, find nothing to
// write and sleep again.
void TcpConnection::send(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard guard(shared_->lock);
        shared_->outgoing.insert(shared_->outgoing.end(), bytes.begin(), bytes.end());
    }
    shared_->wake();
}

void TcpConnection::Shared::wake() {
    if (wakeFd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
}

// One read resets the eventfd counter to 0, however many wakeups have added up, and as the
// descriptor is non-blocking it returns at once when there are none.
void TcpConnection::Shared::drainWakeups() {
    std::uint64_t count;
    [[maybe_unused]] const auto drained = ::read(wakeFd, &count, sizeof count);
}

void TcpConnection::Shared::post(std::function<void(const Handlers&)> event) {
    // Held across `async`, so `cancel` cannot slip in between the check and the use of the queue.
    std::lock_guard guard(postLock);
    if (!live) return;
    // An event still queued when the connection is cancelled is dropped where it runs.
    queue.async([shared = shared_from_this(), event = std::move(event)] {
        {
            std::lock_guard guard(shared->postLock);
            if (!shared->live) return;
        }
        // Runs after `postLock` is released, because a handler may itself call `cancel`, which
        // takes that lock.
        event(*shared->handlers);
    });
}

bool TcpConnection::Shared::waitWritable(int fd) {
    pollfd waits[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        waits[0].revents = waits[1].revents = 0;
        const int ready = ::poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || cancelled) return false;
        // A `send` or `receive` during the connect wakes the poll as well; the request is already
        // stored, so the wait just goes on.
        if (waits[1].revents & POLLIN) drainWakeups();
        if (waits[0].revents) break;
    }
    // Being writable only says that a non-blocking connect has ended; SO_ERROR tells whether it
    // succeeded.
    int error = 0;
    socklen_t length = sizeof error;
    return (waits[0].revents & POLLOUT) &&
           getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool TcpConnection::Shared::connectSocket() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return false;
    // Tries the resolved addresses in order until one connects, so a host with an unreachable IPv6
    // address can still be reached over IPv4.
    for (addrinfo* address = found; address && !cancelled; address = address->ai_next) {
        const int fd =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                     address->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0 || errno == EINPROGRESS) {
            if (waitWritable(fd)) {
                freeaddrinfo(found);
                socketFd = fd;
                return true;
            }
        }
        ::close(fd);
    }
    freeaddrinfo(found);
    return false;
}

void TcpConnection::Shared::run() {
    if (!connectSocket()) {
        if (!cancelled) post([](const Handlers& h) { h.onState(State::failed); });
        return;
    }
    post([](const Handlers& h) { h.onState(State::ready); });
    std::vector<std::uint8_t> chunk(kMaxRead);
    bool failed = false;
    while (!cancelled && !failed) {
        bool wantRead, wantWrite;
        {
            std::lock_guard guard(lock);
            wantRead = readWanted;
            wantWrite = !outgoing.empty();
        }
        // With no read wanted and nothing to write, no socket events are asked for, and unread
        // data stays in the kernel, where TCP flow control slows the peer.
        pollfd waits[2] = {
            {socketFd, short((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0)), 0},
            {wakeFd, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        // Drained before the flags are read again at the top of the loop, so a wakeup that comes
        // later stays in the counter and ends the next poll at once.
        if (waits[1].revents & POLLIN) drainWakeups();
        if (cancelled) break;
        if (waits[0].revents & (POLLERR | POLLNVAL)) {
            failed = true;
            break;
        }
        if (wantWrite && (waits[0].revents & POLLOUT)) {
            std::lock_guard guard(lock);
            const ssize_t written =
                ::send(socketFd, outgoing.data(), outgoing.size(), MSG_NOSIGNAL);
            // The socket may take only part of the buffer: if 1000 of 3000 bytes are written, the
            // other 2000 stay at the front for the next round.
            if (written > 0) {
                outgoing.erase(outgoing.begin(), outgoing.begin() + written);
            } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                failed = true;
                break;
            }
        }
        if (wantRead && (waits[0].revents & (POLLIN | POLLHUP))) {
            const ssize_t received = ::recv(socketFd, chunk.data(), chunk.size(), 0);
            if (received > 0) {
                {
                    // Cleared before the data is posted, since the owner may call `receive` as
                    // soon as it gets the data, and clearing afterwards would lose that request.
                    std::lock_guard guard(lock);
                    readWanted = false;
                }
                post([data = std::vector<std::uint8_t>(chunk.begin(), chunk.begin() + received)](
                         const Handlers& h) mutable { h.onReceive(std::move(data), false); });
            } else if (received == 0) {
                // An orderly end is reported through `onReceive` alone; `failed` stays false, so
                // no failure state follows.
                post([](const Handlers& h) { h.onReceive({}, true); });
                break;
            } else if (errno != EAGAIN && errno != EINTR) {
                failed = true;
            }
        }
    }
    if (failed && !cancelled) post([](const Handlers& h) { h.onState(State::failed); });
    ::close(socketFd);
    socketFd = -1;
}

}  // namespace qm
