#include "sources/rtsp/TcpConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace qm {

TcpConnection::TcpConnection(std::string host, std::uint16_t port, SerialQueue& queue,
                             Handlers handlers)
    : host_(std::move(host)),
      port_(port),
      queue_(queue),
      handlers_(std::make_shared<Handlers>(std::move(handlers))),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    thread_ = std::thread([this] { run(); });
}

TcpConnection::~TcpConnection() { cancel(); }

void TcpConnection::cancel() {
    live_->store(false);
    if (cancelled_.exchange(true)) return;
    wake();
    if (thread_.joinable()) thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
    wakeFd_ = -1;
}

void TcpConnection::receive() {
    {
        std::lock_guard guard(lock_);
        readWanted_ = true;
    }
    wake();
}

void TcpConnection::send(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard guard(lock_);
        outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
    }
    wake();
}

void TcpConnection::wake() {
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void TcpConnection::post(std::function<void(const Handlers&)> event) {
    queue_.async([handlers = handlers_, live = live_, event = std::move(event)] {
        if (live->load()) event(*handlers);
    });
}

bool TcpConnection::waitWritable(int fd) {
    pollfd waits[2] = {{fd, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        waits[0].revents = waits[1].revents = 0;
        const int ready = ::poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || cancelled_) return false;
        if (waits[1].revents & POLLIN) drainWakeups();
        if (waits[0].revents) break;
    }
    int error = 0;
    socklen_t length = sizeof error;
    return (waits[0].revents & POLLOUT) &&
           getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

void TcpConnection::drainWakeups() {
    std::uint64_t count;
    [[maybe_unused]] const auto drained = ::read(wakeFd_, &count, sizeof count);
}

bool TcpConnection::connectSocket() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port_);
    if (getaddrinfo(host_.c_str(), service.c_str(), &hints, &found) != 0 || !found) return false;
    for (addrinfo* address = found; address && !cancelled_; address = address->ai_next) {
        const int fd =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                     address->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0 || errno == EINPROGRESS) {
            if (waitWritable(fd)) {
                freeaddrinfo(found);
                socket_ = fd;
                return true;
            }
        }
        ::close(fd);
    }
    freeaddrinfo(found);
    return false;
}

void TcpConnection::run() {
    if (!connectSocket()) {
        if (!cancelled_) post([](const Handlers& h) { h.onState(State::failed); });
        return;
    }
    post([](const Handlers& h) { h.onState(State::ready); });
    std::vector<std::uint8_t> chunk(kMaxRead);
    bool failed = false;
    while (!cancelled_ && !failed) {
        bool wantRead, wantWrite;
        {
            std::lock_guard guard(lock_);
            wantRead = readWanted_;
            wantWrite = !outgoing_.empty();
        }
        pollfd waits[2] = {{socket_, short((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0)), 0},
                           {wakeFd_, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (waits[1].revents & POLLIN) drainWakeups();
        if (cancelled_) break;
        if (waits[0].revents & (POLLERR | POLLNVAL)) {
            failed = true;
            break;
        }
        if (wantWrite && (waits[0].revents & POLLOUT)) {
            std::lock_guard guard(lock_);
            const ssize_t written =
                ::send(socket_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
            if (written > 0) {
                outgoing_.erase(outgoing_.begin(), outgoing_.begin() + written);
            } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                failed = true;
                break;
            }
        }
        if (wantRead && (waits[0].revents & (POLLIN | POLLHUP))) {
            const ssize_t received = ::recv(socket_, chunk.data(), chunk.size(), 0);
            if (received > 0) {
                {
                    std::lock_guard guard(lock_);
                    readWanted_ = false;
                }
                post([data = std::vector<std::uint8_t>(chunk.begin(), chunk.begin() + received)](
                         const Handlers& h) mutable { h.onReceive(std::move(data), false); });
            } else if (received == 0) {
                post([](const Handlers& h) { h.onReceive({}, true); });
                break;
            } else if (errno != EAGAIN && errno != EINTR) {
                failed = true;
            }
        }
    }
    if (failed && !cancelled_) post([](const Handlers& h) { h.onState(State::failed); });
    ::close(socket_);
    socket_ = -1;
}

}  // namespace qm
