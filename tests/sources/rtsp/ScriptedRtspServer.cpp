/*
 * Plays the server side of RTSP over one loopback TCP connection. A background thread accepts
 * clients, cuts the incoming bytes into requests and notes when the client hangs up, while the
 * test's thread waits for those events, sends answers or drops the connection. Both sides share
 * the client socket and the records under one mutex, and a condition variable announces what the
 * thread has seen. Nothing is answered automatically: the test must send each reply itself.
 */
#include "ScriptedRtspServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace qm::test {

ScriptedRtspServer::ScriptedRtspServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one and servers can run side by
    // side.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 || ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        throw std::runtime_error("the scripted RTSP server cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because run() uses the listener and the wake pipe at once.
    thread_ = std::thread([this] { run(); });
}

ScriptedRtspServer::~ScriptedRtspServer() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    // The byte ends a poll in progress, so run() sees stopping_ without waiting for its timeout.
    // The descriptors may be closed only after the join.
    [[maybe_unused]] auto written = ::write(wakeFds_[1], "x", 1);
    thread_.join();
    std::lock_guard guard(lock_);
    closeClient();
    ::close(listener_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

std::string ScriptedRtspServer::url(const std::string& userInfo, const std::string& path) const {
    return "rtsp://" + userInfo + "127.0.0.1:" + std::to_string(port_) + path;
}

void ScriptedRtspServer::closeClient() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
    pendingBytes_.clear();
}

void ScriptedRtspServer::run() {
    char chunk[65536];
    for (;;) {
        int client;
        {
            std::lock_guard guard(lock_);
            if (stopping_) return;
            client = client_;
        }
        pollfd waits[3] = {{listener_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}, {client, POLLIN, 0}};
        // Without a client the third entry is left out. The timeout also makes the loop take a
        // fresh copy of client_ after dropConnection().
        if (::poll(waits, client >= 0 ? 3 : 2, 100) <= 0) continue;
        if (waits[1].revents & POLLIN) {
            [[maybe_unused]] auto drained = ::read(wakeFds_[0], chunk, sizeof chunk);
        }
        if (waits[0].revents & POLLIN) {
            const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            std::lock_guard guard(lock_);
            closeClient();
            client_ = accepted;
            clientClosed_ = false;
            ++connections_;
            changed_.notify_all();
            // The other poll results belong to the client just replaced, so they are not used.
            continue;
        }
        if (client >= 0 && (waits[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t received = ::recv(client, chunk, sizeof chunk, 0);
            std::lock_guard guard(lock_);
            // The lock was free during recv, so the test may have dropped this client; its bytes
            // are then discarded.
            if (client != client_) continue;
            if (received <= 0) {
                closeClient();
                clientClosed_ = true;
            } else {
                pendingBytes_.append(chunk, std::size_t(received));
                // One read may hold several requests or part of one: after "A\r\n\r\nB", A is
                // recorded with its blank line and B waits for more bytes.
                for (auto end = pendingBytes_.find("\r\n\r\n"); end != std::string::npos;
                     end = pendingBytes_.find("\r\n\r\n")) {
                    requests_.push_back(pendingBytes_.substr(0, end + 4));
                    pendingBytes_.erase(0, end + 4);
                }
            }
            changed_.notify_all();
        }
    }
}

std::optional<std::string> ScriptedRtspServer::request(std::size_t index,
                                                       std::chrono::milliseconds limit) {
    std::unique_lock guard(lock_);
    if (!changed_.wait_for(guard, limit, [&] { return requests_.size() > index; })) {
        return std::nullopt;
    }
    return requests_[index];
}

std::size_t ScriptedRtspServer::requestCount() {
    std::lock_guard guard(lock_);
    return requests_.size();
}

std::size_t ScriptedRtspServer::connectionCount() {
    std::lock_guard guard(lock_);
    return connections_;
}

bool ScriptedRtspServer::waitForClientClose(std::chrono::milliseconds limit) {
    std::unique_lock guard(lock_);
    // Only run() sets the flag, when recv reports an end or an error. dropConnection() leaves it
    // alone, and a new connection clears it.
    return changed_.wait_for(guard, limit, [&] { return clientClosed_; });
}

void ScriptedRtspServer::send(const std::string& bytes) {
    std::lock_guard guard(lock_);
    if (client_ < 0) return;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written =
            ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written <= 0) return;
        sent += std::size_t(written);
    }
}

void ScriptedRtspServer::dropConnection() {
    std::lock_guard guard(lock_);
    closeClient();
}

}  // namespace qm::test
