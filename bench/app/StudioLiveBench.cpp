// The whole studio as an operator runs it, on real parts: EGL, the real host, frame and mix
// clocks, the Qt main queue, a private sound server and a private RTMP server. Each case prints
// the program frames delivered per second over those the frame clock asked for, the cores the
// whole process used, its thread count and the load average during the run.
//
//   bench_app_studio_live [seconds [case]]     (20 s, every case whose name holds `case`)

#include <sys/resource.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "PulseAudioServer.h"
#include "QtEvents.h"
#include "RtmpTestServer.h"
#include "TempDir.h"
#include "app/AppModel.h"
#include "app/RecordingController.h"
#include "base/MainQueue.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamingEngine.h"
#include "platform/audio/PulseAudioSystem.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "support/BenchAppEnvironment.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int threadCount() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return 0;
}

// The event loop, blocked while it has nothing to do, for `seconds`.
void runEventLoopFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

double loadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

struct Case {
    const char* name;
    double fps = 60;
    bool stream = false;
    bool record = false;
    bool idle = false;
};

// A 1080p30 clip of moving test pictures, made by the FFmpeg tool.
fs::path makeClip(const fs::path& folder) {
    const fs::path clip = folder / "clip.mp4";
    test::runCommandOutput(
        "ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 10 "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -y '" +
            clip.string() + "'",
        60);
    return clip;
}

void run(const Case& c, double seconds, const fs::path& clip, test::PulseAudioServer& sound,
         test::RtmpTestServer& rtmp) {
    bench::BenchAppEnvironment studio;
    SteadyHostClock clock;
    QtMainQueue queue;
    auto audio = PulseAudioSystem::connect(sound.server(), clock);
    if (!audio) {
        std::printf("%s: no sound server: %s\n", c.name, audio.error().message().c_str());
        return;
    }
    auto model = std::make_unique<AppModel>(studio.liveEnvironment(
        clock, queue, std::make_unique<ThreadFrameClock>(clock, c.fps), **audio));
    test::TempDir media;
    model->recording().setRecordingsFolderPath(media.path().string());
    // The 9:16 canvas's monitor and the preview's, as the main window shows them at 1920×1080.
    auto verticalMonitor = model->engine().watchCanvas(EngineCanvas::vertical);
    verticalMonitor->setShownSize(253, 450);
    auto previewMonitor = model->engine().watchCanvas(EngineCanvas::preview);
    previewMonitor->setShownSize(800, 450);

    if (!c.idle) {
        const auto clipID = model->library().addClipSource(clip);
        test::processEventsUntil([&] { return model->library().sourceWithID(clipID) != nullptr; },
                                 10);
        LayerState full(clipID);
        model->switcher().addLayer(full);
        model->layouts().take(model->switcher(), TransitionKind::cut);
        // Picture-in-picture on Preview: the clip full frame and again in a corner.
        model->switcher().addLayer(full);
        LayerState corner(clipID);
        corner.center = {0.78, 0.75};
        corner.size = {0.35, 0.35};
        corner.corners = CornerRadii::uniform(0.04f);
        corner.shadowOpacity = 0.5f;
        model->switcher().addLayer(corner);
    }
    StreamDestination destination;
    destination.name = "Local";
    destination.serverURL = rtmp.rtmpURL();
    destination.quality = {StreamResolution::p1080, static_cast<int>(c.fps), 6000, 160};
    if (c.stream) {
        StreamDestinationStore::saveStreamKey(studio.keychain(), "bench", destination.id);
        model->streaming().start(destination);
        test::processEventsUntil([&] { return model->streaming().liveCount() == 1; }, 15);
    }
    if (c.record) model->recording().toggleRecording();
    runEventLoopFor(2);  // settle

    const double cpuStart = processCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    double fpsTotal = 0, loadTotal = 0;
    int samples = 0, threads = 0;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() <
           seconds) {
        runEventLoopFor(1);
        fpsTotal += model->engine().measuredFPS();
        loadTotal += loadAverage();
        threads = std::max(threads, threadCount());
        ++samples;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cores = (processCpuSeconds() - cpuStart) / wall;
    std::printf("%-28s delivered/asked %.3f  cores %.2f  threads %d  load %.1f%s\n", c.name,
                fpsTotal / samples / c.fps, cores, threads, loadTotal / samples,
                c.stream && model->streaming().liveCount() != 1 ? "  (stream not live)" : "");
    if (c.record) model->recording().toggleRecording();
    if (c.stream) model->streaming().stop(destination.id);
    test::processEventsUntil([&] { return !model->recording().isRecording(); }, 30);
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    using namespace qm;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    const std::string only = argc > 2 ? argv[2] : "";
    for (const char* tool : {"ffmpeg", "nginx", "pulseaudio"}) {
        if (!test::isInstalled(tool)) {
            std::printf("%s is not installed\n", tool);
            return 1;
        }
    }
    QGuiApplication app(argc, argv);
    test::PulseAudioServer sound;
    test::RtmpTestServer rtmp;
    if (!sound.isRunning() || !rtmp.start()) {
        std::printf("the private sound or RTMP server did not start\n");
        return 1;
    }
    test::TempDir folder;
    const auto clip = makeClip(folder.path());
    for (const Case& c : {Case{"idle studio", 60, false, false, true},
                          Case{"streaming 60 fps", 60, true, false, false},
                          Case{"streaming + HEVC at 30 fps", 30, true, true, false}}) {
        if (std::string(c.name).find(only) != std::string::npos) run(c, seconds, clip, sound, rtmp);
    }
    return 0;
}
