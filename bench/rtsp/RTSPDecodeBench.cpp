// CPU seconds per second and CPU milliseconds per frame for a 1920×1080 30 fps H.264 stream
// from the test camera (depacketize, decode, convert to BGRA), for our client and, as the
// anchor, for the FFmpeg command line doing the same (RTSP over TCP to raw BGRA).
//
//   bench_rtsp [seconds]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "LockedManualMainQueue.h"
#include "RtspTestCamera.h"
#include "sources/rtsp/RTSPClient.h"

namespace {

// Adds user and system time. The microsecond parts are summed before the division, so 600000 +
// 700000 correctly becomes 1.3 s.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// cpuPerSecond is in cores: 0.5 means half of one core, and several busy threads can push it above
// 1.
struct Figures {
    double cpuPerSecond = 0;
    double msPerFrame = 0;
    long frames = 0;
};

// Our client runs inside this process, so RUSAGE_SELF covers its threads too. Waiting for more
// than 10 frames keeps connecting and the first decoded pictures out of the figures.
Figures measureClient(const std::string& url, double seconds) {
    qm::ManualHostClock clock;
    qm::test::LockedManualMainQueue scheduler(clock);
    // The callback can run while this thread sleeps below, so the count has to be atomic.
    std::atomic<long> frames{0};
    auto client = qm::RTSPClient::create(url, scheduler, [&](qm::PixelBufferRef) { ++frames; });
    client->start();
    if (!qm::test::waitUntil([&] { return frames > 10; }, std::chrono::seconds(20))) {
        std::fprintf(stderr, "bench_rtsp: no frames from the test camera\n");
        std::exit(1);
    }
    const long firstFrames = frames;
    const double firstCpu = cpuSeconds(RUSAGE_SELF);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = cpuSeconds(RUSAGE_SELF) - firstCpu;
    const long counted = frames - firstFrames;
    client->stop();
    // With 1.5 CPU seconds over 5 s and 150 frames this gives 0.3 and 10 ms. No frames gives 0
    // rather than a division by zero.
    return {cpu / seconds, counted > 0 ? 1000 * cpu / double(counted) : 0, counted};
}

// ffmpeg runs as a child whose progress report comes back through a pipe, and its CPU time is the
// growth of RUSAGE_CHILDREN across the run.
Figures measureFfmpeg(const std::string& url, double seconds) {
    int output[2];
    if (pipe(output) != 0) std::exit(1);
    const std::string duration = std::to_string(seconds);
    const double firstCpu = cpuSeconds(RUSAGE_CHILDREN);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        // Converted to BGRA and dropped, so no pipe copy is counted; frames come from -progress.
        execlp("ffmpeg", "ffmpeg", "-loglevel", "fatal", "-nostats", "-rtsp_transport", "tcp", "-i",
               url.c_str(), "-t", duration.c_str(), "-vf", "format=bgra", "-fps_mode",
               "passthrough", "-f", "null", "-", "-progress", "pipe:1",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must give up its write end, or the read loop below would never see the end of the
    // pipe.
    close(output[1]);
    std::string progress;
    std::vector<char> chunk(4096);
    // Reading to the end also keeps ffmpeg from blocking on a full pipe.
    for (ssize_t got; (got = read(output[0], chunk.data(), chunk.size())) > 0;) {
        progress.append(chunk.data(), std::size_t(got));
    }
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // RUSAGE_CHILDREN counts a child only once it has been waited for, so this must follow
    // waitpid.
    const double cpu = cpuSeconds(RUSAGE_CHILDREN) - firstCpu;
    // The report repeats with a running total, so the last entry holds the final count. Adding 6
    // steps over "frame=", and "frame=150" yields 150.
    const auto last = progress.rfind("frame=");
    const long frames = last == std::string::npos ? 0 : std::atol(progress.c_str() + last + 6);
    return {cpu / seconds, frames > 0 ? 1000 * cpu / double(frames) : 0, frames};
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    qm::test::RtspTestCamera camera({"--size", "1920x1080", "--fps", "30"});
    if (!qm::test::RtspTestCamera::available() || !camera.start()) {
        std::fprintf(stderr, "bench_rtsp: the test camera cannot start\n");
        return 1;
    }
    const Figures ours = measureClient(camera.url(), seconds);
    const Figures ffmpeg = measureFfmpeg(camera.url(), seconds);
    std::printf("1080p30 RTSP to BGRA over %.0f s\n", seconds);
    std::printf("  RTSPClient: %.3f CPU s/s, %.2f CPU ms/frame (%ld frames)\n", ours.cpuPerSecond,
                ours.msPerFrame, ours.frames);
    std::printf("  ffmpeg CLI: %.3f CPU s/s, %.2f CPU ms/frame (%ld frames, with its startup)\n",
                ffmpeg.cpuPerSecond, ffmpeg.msPerFrame, ffmpeg.frames);
    // Without ffmpeg frames its figure is 0, and the ratio is left out.
    if (ffmpeg.msPerFrame > 0) {
        std::printf("  ratio (ours / ffmpeg, per frame): %.2f\n",
                    ours.msPerFrame / ffmpeg.msPerFrame);
    }
    return 0;
}
