#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTcpSocket>
#include <QWebSocket>
#include <algorithm>
#include <chrono>
#include <vector>

#include "QtEvents.h"
#include "control/remote/RemoteServer.h"
#include "control/remote/RemoteToken.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

// Idle connections held by a child process, with descriptors of its own: connection n comes
// from 127.0.0.(2 + n / perPeer) and goes to ports[n % ports.size()]. The child opens them at
// `open`, a batch at a time, each batch once the server has taken the last in (accepted or
// refused them), and stops early when a batch is not taken in within a second. It holds them
// until `release`.
class IdleConnections {
  public:
    IdleConnections(int count, int perPeer, std::vector<quint16> ports) {
        constexpr int kBatch = 25;
        std::vector<pollfd> batch(kBatch);
        int ready[2], hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Only system calls from here: the parent has threads.
            close(ready[0]);
            close(hold[1]);
            char go;
            if (::read(hold[0], &go, 1) != 1) _exit(0);
            const rlimit limit{rlim_t(count + 64), rlim_t(count + 64)};
            setrlimit(RLIMIT_NOFILE, &limit);
            for (int n = 0; n < count;) {
                int size = 0;
                for (; size < kBatch && n < count; ++size, ++n) {
                    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                    sockaddr_in from{}, to{};
                    from.sin_family = to.sin_family = AF_INET;
                    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + n / perPeer);
                    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    to.sin_port = htons(ports[size_t(n) % ports.size()]);
                    bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
                    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
                    batch[size_t(size)] = {fd, POLLOUT, 0};
                }
                int settled = 0;
                while (settled < size) {
                    if (poll(batch.data(), nfds_t(size), 1000) <= 0) break;
                    for (int i = 0; i < size; ++i) {
                        auto& entry = batch[size_t(i)];
                        if (entry.fd >= 0 && entry.revents) {
                            entry.fd = -1;  // kept open, no longer watched
                            ++settled;
                        }
                    }
                }
                if (settled < size) break;
            }
            const char byte = 1;
            [[maybe_unused]] auto written = write(ready[1], &byte, 1);
            char ignored;
            [[maybe_unused]] auto read = ::read(hold[0], &ignored, 1);
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        ready_ = ready[0];
        hold_ = hold[1];
    }
    ~IdleConnections() { release(); }
    // Needs no descriptor of this process.
    bool open() {
        const char go = 1;
        pollfd wait{ready_, POLLIN, 0};
        return pid_ > 0 && write(hold_, &go, 1) == 1 && poll(&wait, 1, 20000) == 1;
    }
    void release() {
        for (int* fd : {&ready_, &hold_}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int ready_ = -1, hold_ = -1;
};

// The server in a process limited to 256 descriptors, as a desktop session limits it to 1024,
// on the real clock and main queue.
class RemoteServerDescriptorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::ensureCoreApplication(); }
    void SetUp() override {
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved_), 0);
        rlimit low = saved_;
        low.rlim_cur = 256;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        server_.setToken(token_);
        server_.setStateProvider([] { return RemoteDeckState{}; });
        server_.stop();
        server_.startHTTP();
        server_.startWebSocket();
        server_.startPushTimer();
        ASSERT_NE(server_.httpPort(), 0);
        ASSERT_NE(server_.webSocketPort(), 0);
    }
    void TearDown() override { setrlimit(RLIMIT_NOFILE, &saved_); }

    double secondsLeft(Clock::time_point deadline) const {
        return std::chrono::duration<double>(deadline - Clock::now()).count();
    }
    // The page with the right token before `deadline`.
    bool pageAnswers(Clock::time_point deadline) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server_.httpPort());
        socket.write(QByteArray::fromStdString("GET /?k=" + token_ + " HTTP/1.1\r\n\r\n"));
        QByteArray answer;
        test::processEventsUntil(
            [&] {
                answer += socket.readAll();
                return answer.contains("\r\n\r\n");
            },
            secondsLeft(deadline));
        return answer.startsWith("HTTP/1.1 200");
    }
    // An authorised WebSocket's first state message before `deadline`.
    bool webSocketAnswers(Clock::time_point deadline) {
        QWebSocket socket;
        bool received = false;
        QObject::connect(&socket, &QWebSocket::connected, [&] {
            socket.sendTextMessage(QString::fromStdString("{\"auth\":\"" + token_ + "\"}"));
        });
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [&] { received = true; });
        socket.open(QUrl("ws://127.0.0.1:" + QString::number(server_.webSocketPort())));
        return test::processEventsUntil([&] { return received; }, secondsLeft(deadline));
    }
    // A client that tries again every two seconds, as a browser does: one attempt can wait out
    // the kernel's back-off when it came while a port's queue still held the flood.
    template <class Attempt>
    static bool answersBefore(Clock::time_point deadline, Attempt attempt) {
        while (Clock::now() < deadline) {
            if (attempt(std::min(deadline, Clock::now() + std::chrono::seconds(2)))) return true;
        }
        return false;
    }
    void expectBothPortsAnswerBefore(Clock::time_point deadline) {
        EXPECT_TRUE(answersBefore(deadline, [&](auto until) { return pageAnswers(until); }));
        EXPECT_TRUE(answersBefore(deadline, [&](auto until) { return webSocketAnswers(until); }));
    }

    rlimit saved_{};
    const std::string token_ = makeRemoteToken();
    SteadyHostClock clock_;
    QtMainQueue main_;
    RemoteServer server_{main_, main_, clock_, {QHostAddress(QHostAddress::LocalHost), 0, 0}};
};

TEST_F(RemoteServerDescriptorTest, AFloodOfIdleConnectionsLeavesBothPortsAnswering) {
    for (const int perPeer : {1000, 4}) {
        SCOPED_TRACE(perPeer);
        IdleConnections flood(1000, perPeer, {server_.httpPort(), server_.webSocketPort()});
        const auto opened = Clock::now();
        ASSERT_TRUE(flood.open());
        test::processEventsFor(1);
        // One peer holds a few sockets only: the others are still served meanwhile, that is
        // before the server's five-second request limit would have closed the idle ones.
        if (perPeer == 1000) expectBothPortsAnswerBefore(opened + std::chrono::milliseconds(4500));
        flood.release();
        expectBothPortsAnswerBefore(Clock::now() + std::chrono::seconds(30));
    }
}

TEST_F(RemoteServerDescriptorTest, BothPortsAnswerAgainOnceDescriptorsAreFree) {
    IdleConnections waiting(8, 8, {server_.httpPort(), server_.webSocketPort()});
    std::vector<int> taken;
    for (int fd; (fd = dup(STDIN_FILENO)) >= 0;) taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    // Connections that arrive meanwhile wait in the ports' queues: every accept fails.
    const bool opened = waiting.open();
    test::processEventsFor(0.5);
    for (const int fd : taken) close(fd);
    ASSERT_TRUE(opened);
    expectBothPortsAnswerBefore(Clock::now() + std::chrono::seconds(30));
}

}  // namespace
}  // namespace qm
