#include "RecordingTcpProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace qm::test {
namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    return address;
}

}  // namespace

RecordingTcpProxy::RecordingTcpProxy(int targetPort) : targetPort_(targetPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    [[maybe_unused]] const int piped = ::pipe2(wakeFds_, O_CLOEXEC);
    thread_ = std::thread([this] { run(); });
}

RecordingTcpProxy::~RecordingTcpProxy() {
    [[maybe_unused]] auto written = ::write(wakeFds_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

std::string RecordingTcpProxy::sentByClients() {
    std::lock_guard guard(lock_);
    return fromClients_;
}

std::string RecordingTcpProxy::sentByServer() {
    std::lock_guard guard(lock_);
    return fromServer_;
}

int RecordingTcpProxy::connections() {
    std::lock_guard guard(lock_);
    return connections_;
}

void RecordingTcpProxy::run() {
    struct Pair {
        int client;
        int server;
    };
    std::vector<Pair> pairs;
    std::vector<char> chunk(65536);
    for (;;) {
        std::vector<pollfd> waits = {{wakeFds_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& pair : pairs) {
            waits.push_back({pair.client, POLLIN, 0});
            waits.push_back({pair.server, POLLIN, 0});
        }
        if (::poll(waits.data(), waits.size(), -1) <= 0) continue;
        if (waits[0].revents) break;
        if (waits[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in target = loopback(targetPort_);
            {
                std::lock_guard guard(lock_);
                ++connections_;
            }
            if (::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
                pairs.push_back({client, server});
            } else {
                ::close(client);
                ::close(server);
            }
            continue;
        }
        std::vector<Pair> open;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            bool closed = false;
            for (int side = 0; side < 2 && !closed; ++side) {
                const auto& wait = waits[2 + 2 * i + std::size_t(side)];
                if (!(wait.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const int from = side == 0 ? pairs[i].client : pairs[i].server;
                const int to = side == 0 ? pairs[i].server : pairs[i].client;
                const ssize_t received = ::recv(from, chunk.data(), chunk.size(), 0);
                if (received <= 0) {
                    closed = true;
                    break;
                }
                {
                    std::lock_guard guard(lock_);
                    (side == 0 ? fromClients_ : fromServer_)
                        .append(chunk.data(), std::size_t(received));
                }
                for (ssize_t sent = 0; sent < received;) {
                    const ssize_t written =
                        ::send(to, chunk.data() + sent, std::size_t(received - sent), MSG_NOSIGNAL);
                    if (written <= 0) {
                        closed = true;
                        break;
                    }
                    sent += written;
                }
            }
            if (closed) {
                ::close(pairs[i].client);
                ::close(pairs[i].server);
            } else {
                open.push_back(pairs[i]);
            }
        }
        pairs = std::move(open);
    }
    for (const auto& pair : pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
}

}  // namespace qm::test
