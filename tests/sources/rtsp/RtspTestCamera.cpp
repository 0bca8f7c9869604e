#include "RtspTestCamera.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RtmpTestServer.h"

namespace qm::test {

RtspTestCamera::RtspTestCamera(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), port_(freeLoopbackPort()) {}

RtspTestCamera::~RtspTestCamera() { stop(); }

bool RtspTestCamera::available() {
    // The program is built with the tests; its elements come from GStreamer's plugin packages.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(QM_RTSP_TEST_CAMERA, QM_RTSP_TEST_CAMERA, "--check", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

std::string RtspTestCamera::url(const std::string& userInfo) const {
    return "rtsp://" + userInfo + "127.0.0.1:" + std::to_string(port_) + "/cam";
}

bool RtspTestCamera::start(double timeoutSeconds) {
    if (pid_ > 0) return true;
    if (port_ == 0) return false;
    std::vector<std::string> args = {QM_RTSP_TEST_CAMERA, "--port", std::to_string(port_)};
    args.insert(args.end(), arguments_.begin(), arguments_.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid_ < 0) return false;
    const bool up = waitForLoopbackPort(port_, timeoutSeconds);
    if (!up) stop();
    return up;
}

void RtspTestCamera::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace qm::test
