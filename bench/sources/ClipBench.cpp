// CPU time per second of a looping 1080p30 H.264 clip (decoding and BGRA conversion), and the
// time of an exact seek to the frame 29 frames after a key frame, each next to the ffmpeg
// command line doing the same work. Run on demand: build/<dir>/bench/bench_clips.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "IndexedClip.h"
#include "TempDir.h"
#include "sources/LoopingVideoSource.h"

namespace qm {
namespace {

constexpr int kFrameRate = 30;
constexpr int kClipFrames = 60;  // two seconds, a key frame every second
constexpr double kClipSeconds = double(kClipFrames) / kFrameRate;
constexpr int kLoops = 3;

const std::filesystem::path& clip() {
    static test::TempDir folder;
    static const auto path = [] {
        const auto file = folder / "clip1080.mp4";
        test::writeIndexedClip(file, {.frames = kClipFrames,
                                      .frameRate = kFrameRate,
                                      .width = 1920,
                                      .height = 1080,
                                      .keyFrameInterval = kFrameRate});
        return file;
    }();
    return path;
}

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double selfCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs ffmpeg with `arguments` (output discarded); its CPU seconds and wall seconds.
std::pair<double, double> runFfmpeg(const std::vector<std::string>& arguments) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>("ffmpeg"), const_cast<char*>("-nostdin"),
                                const_cast<char*>("-v"), const_cast<char*>("error")};
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, -1};
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), wall};
}

void BM_LoopingClipCpuPerSecond(benchmark::State& state) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    SteadyHostClock clock;
    QtMainQueue queue;
    for (auto _ : state) {
        LoopingVideoSource source("clip:bench", "bench", clip(), clock, queue);
        const double cpuStart = selfCpuSeconds();
        source.start();
        QTimer::singleShot(std::chrono::milliseconds(int(kLoops * kClipSeconds * 1000)), &app,
                           &QCoreApplication::quit);
        app.exec();
        source.stop();
        const double ours = (selfCpuSeconds() - cpuStart) / (kLoops * kClipSeconds);
        const auto [ffmpegCpu, wall] = runFfmpeg(
            {"-stream_loop", std::to_string(kLoops - 1), "-i", clip().string(), "-sws_flags",
             "bilinear", "-f", "rawvideo", "-pix_fmt", "bgra", "-y", "/dev/null"});
        (void)wall;
        const double anchor = ffmpegCpu / (kLoops * kClipSeconds);
        state.counters["cpu_s_per_clip_s"] = ours;
        state.counters["ffmpeg_cpu_s_per_clip_s"] = anchor;
        state.counters["ratio_to_ffmpeg"] = anchor > 0 ? ours / anchor : 0;
    }
}

void BM_ExactSeek29FramesAfterAKeyFrame(benchmark::State& state) {
    ManualHostClock clock;
    ManualMainQueue queue(clock);
    MoviePlayer player(clock, queue);
    player.replaceItem(clip());
    while (!std::isfinite(player.duration())) std::this_thread::yield();
    const double target = 29.0 / kFrameRate;  // the last frame before the second key frame
    double oursTotal = 0;
    int seeks = 0;
    for (auto _ : state) {
        player.seek(0.5);  // somewhere else first, so every seek decodes from the key frame
        while (!player.copyNewFrame(0.5)) std::this_thread::yield();
        const auto start = std::chrono::steady_clock::now();
        player.seek(target);
        while (!player.copyNewFrame(target)) std::this_thread::yield();
        oursTotal +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++seeks;
    }
    const double ours = oursTotal / seeks;
    // ffmpeg's input seek is exact too; its time includes starting the process and opening
    // the file, so a second run without a seek is subtracted.
    const auto frame = [&](double at) {
        return runFfmpeg({"-ss", std::to_string(at), "-i", clip().string(), "-frames:v", "1", "-f",
                          "rawvideo", "-pix_fmt", "bgra", "-y", "/dev/null"})
            .second;
    };
    double anchor = 0;
    for (int i = 0; i < 5; ++i) anchor += frame(target) - frame(0);
    anchor /= 5;
    state.counters["seek_ms"] = ours * 1000;
    state.counters["ffmpeg_seek_ms"] = anchor * 1000;
    state.counters["ratio_to_ffmpeg"] = anchor > 0 ? ours / anchor : 0;
}

BENCHMARK(BM_LoopingClipCpuPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExactSeek29FramesAfterAKeyFrame)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
