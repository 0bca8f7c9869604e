// Web overlays: frames per second and CPU per live 1080p overlay for 1, 4 and 8 overlays (one
// page host each), next to 4 web browser sources sharing their one page host, and the
// milliseconds of one snapshot conversion next to a plain copy of the same picture. Run on
// demand: build/<dir>/bench/bench_web_overlays.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "LoopbackHttpServer.h"
#include "TempDir.h"
#include "scene/StaticSource.h"
#include "sources/WebBrowserSource.h"
#include "sources/WebOverlaySource.h"

namespace qm {
namespace {

// Qt allows one application object per process, so the benchmarks share this one, made on the
// first call. QGuiApplication keeps referring to argc and argv, which is why they are static as
// well.
QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "bench_web_overlays";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// A full-stage page that moves every frame, as a busy lower third or ticker does.
const char kAnimatedPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%;background:transparent;overflow:hidden}
.bar{position:absolute;left:0;bottom:80px;width:1920px;height:160px;
background:linear-gradient(90deg,rgba(20,90,200,.95),rgba(20,90,200,.6));
animation:slide 2s linear infinite;color:#fff;font:700 96px sans-serif}
@keyframes slide{from{transform:translateX(-1920px)}to{transform:translateX(1920px)}}
</style></head><body><div class="bar">Quillmarrow</div></body></html>)";

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double selfCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of `pid` and its descendants so far, from /proc.
double treeCpuSeconds(long long pid) {
    // One pass over /proc records each process's parent and time. A walk down from `pid` then adds
    // up the tree, since /proc lists processes by number and not by descent.
    std::multimap<long long, long long> children;
    std::map<long long, double> cpu;
    // /proc gives process times in clock ticks: at 100 ticks per second, 250 ticks are 2.5 s.
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Processes are the entries named with digits only; the rest, such as "meminfo", are
        // skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The command name stands in parentheses and may itself hold spaces or a ')', so parsing
        // starts after the last one. A process that ended since the listing leaves the text empty
        // and is skipped here.
        const auto end = text.rfind(')');
        if (end == std::string::npos) continue;
        char state = 0;
        long long parent = 0;
        unsigned long long user = 0, system = 0;
        if (std::sscanf(text.c_str() + end + 1,
                        " %c %lld %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &state,
                        &parent, &user, &system) != 4) {
            continue;
        }
        children.emplace(parent, std::stoll(name));
        cpu[std::stoll(name)] = double(user + system) / tick;
    }
    double total = 0;
    std::vector<long long> pending{pid};
    std::set<long long> seen;
    while (!pending.empty()) {
        const long long next = pending.back();
        pending.pop_back();
        // /proc is not read at a single instant, so the links might not form a clean tree.
        // Visiting each process once prevents double counting and guarantees an end.
        if (!seen.insert(next).second) continue;
        // A process without an entry adds 0.
        total += cpu[next];
        auto [first, last] = children.equal_range(next);
        for (auto it = first; it != last; ++it) pending.push_back(it->second);
    }
    return total;
}

// Lets the pages of `sources` load, then counts their new frames over a steady stretch and
// reports frames per second and CPU cores (this process and `hostCpu`) per source.
template <class Source, class HostCpu>
void measureLive(benchmark::State& state, const std::vector<std::unique_ptr<Source>>& sources,
                 HostCpu hostCpu) {
    // The sources must already be started. Waiting is done by running the event loop, not by
    // sleeping, so that timers and other Qt events are still handled while the pages load.
    auto& app = application();
    QTimer::singleShot(3000, &app, &QCoreApplication::quit);
    app.exec();
    // Starts empty, so the first sample counts the picture a source already has as one new frame.
    std::vector<PixelBufferRef> last(sources.size());
    std::vector<int> frames(sources.size(), 0);
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            auto buffer = sources[i]->latestPixelBuffer();
            // A frame is counted when the buffer differs from the last one counted. Two pictures
            // published between two samples count as one.
            if (buffer && buffer != last[i]) {
                ++frames[i];
                last[i] = buffer;
            }
        }
    });
    // The CPU used during loading is in this baseline and so drops out of the result.
    const double cpuStart = selfCpuSeconds() + hostCpu();
    const auto start = std::chrono::steady_clock::now();
    // Sampling every 2 ms is about 500 looks per second, far more often than the 15 fps used as
    // the yardstick below. The cost of sampling is part of this process's CPU time.
    sampler.start(2);
    QTimer::singleShot(4000, &app, &QCoreApplication::quit);
    app.exec();
    sampler.stop();
    // The stretch is measured rather than taken as 4 s, because the quit timer can fire late.
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = selfCpuSeconds() + hostCpu() - cpuStart;
    int total = 0;
    for (int f : frames) total += f;
    const double count = double(sources.size());
    // Averaged over the sources: 240 new frames from 4 sources in 4 s are 15 fps each, a ratio of
    // 1.
    const double fps = double(total) / count / wall;
    state.counters["fps_per_source"] = fps;
    state.counters["ratio_to_15fps"] = fps / 15;
    // For example, 3.2 CPU seconds over 4 s with 4 sources are 0.2 cores each.
    state.counters["cpu_cores_per_source"] = cpu / wall / count;
}

// The argument is the number of overlays. The folder, clock and queue are declared outside the
// loop, so they outlive the overlays that use them.
void BM_LiveOverlays(benchmark::State& state) {
    application();
    const int count = int(state.range(0));
    test::TempDir folder;
    test::writeFile(folder / "page.html", kAnimatedPage);
    SteadyHostClock clock;
    QtMainQueue queue;
    for (auto _ : state) {
        std::vector<std::unique_ptr<WebOverlaySource>> overlays;
        for (int i = 0; i < count; ++i) {
            overlays.push_back(std::make_unique<WebOverlaySource>(
                "overlay:" + std::to_string(i), "bench", folder / "page.html",
                std::map<std::string, std::string>{}, queue, clock));
            overlays.back()->start();
        }
        measureLive(state, overlays, [&] {
            double total = 0;
            for (auto& o : overlays) {
                // Each overlay has its own host, so the process trees are added up. An overlay
                // without a host adds nothing.
                if (o->pageHost()) total += treeCpuSeconds(o->pageHost()->processId());
            }
            return total;
        });
        // Only after measuring, since the CPU reading needs the hosts' process ids.
        for (auto& o : overlays) o->teardown();
    }
}

// The same page in web browser sources, all views in their one shared page host.
void BM_BrowserViewsInOneHost(benchmark::State& state) {
    application();
    const int count = int(state.range(0));
    test::TempDir profile;
    test::LoopbackHttpServer server;
    server.route("/page", kAnimatedPage);
    SteadyHostClock clock;
    QtMainQueue queue;
    for (auto _ : state) {
        // Every source below gets this same host, which is what sets this run apart from the
        // overlay one.
        auto host = std::make_shared<BrowserPageHost>(profile / "Browser", queue, clock);
        std::vector<std::unique_ptr<WebBrowserSource>> browsers;
        for (int i = 0; i < count; ++i) {
            browsers.push_back(std::make_unique<WebBrowserSource>(
                "browser:" + std::to_string(i), "bench", server.url("/page").toStdString(), host,
                queue, clock));
            browsers.back()->start();
        }
        measureLive(state, browsers, [&] {
            // The shared tree is read once, not once per view; measureLive divides it by the
            // number of sources. Without a running client it counts as 0.
            PageHostClient* client = host->runningClient();
            return client ? treeCpuSeconds(client->processId()) : 0.0;
        });
        for (auto& b : browsers) b->teardown();
    }
}

// Times the conversion and the plain copy back to back in every pass. The counters hold their
// separate means, while the time the library reports covers both together.
void BM_SnapshotConversion(benchmark::State& state) {
    application();
    QImage snapshot(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    snapshot.fill(QColor(20, 90, 200, 160));
    double ours = 0, anchor = 0;
    int runs = 0;
    // The vector is filled with zeros here, so its memory is already in use before the first timed
    // copy. At 4 bytes per pixel it holds 8294400 bytes.
    std::vector<std::uint8_t> copy(snapshot.sizeInBytes());
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        auto buffer = StaticSource::makePixelBuffer(snapshot);
        benchmark::DoNotOptimize(buffer);
        const auto b = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), snapshot.constBits(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        const auto c = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double, std::milli>(b - a).count();
        anchor += std::chrono::duration<double, std::milli>(c - b).count();
        ++runs;
    }
    state.counters["conversion_ms"] = ours / runs;
    state.counters["plain_copy_ms"] = anchor / runs;
    state.counters["ratio_to_copy"] = anchor > 0 ? ours / anchor : 0;
}

// One iteration already takes over seven seconds, 3 s of loading and 4 s of measuring, and the
// result is in the counters.
BENCHMARK(BM_LiveOverlays)->Arg(1)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BrowserViewsInOneHost)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SnapshotConversion)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
