// Milliseconds per 1920×1080 display capture (MIT-SHM read of the root window plus the copy or
// scale into a source's BGRA picture) and per camera picture converted to BGRA.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "XvfbServer.h"
#include "platform/capture/BgraScaler.h"
#include "platform/capture/VideoFrameConverter.h"
#include "platform/capture/X11ImageGrabber.h"
#include "platform/x11/X11Connection.h"

namespace qm {
namespace {

// Times two ways of filling a BGRA picture that is allocated once and overwritten in each
// iteration. The display path starts its own Xvfb server, connects to it, then grabs the root
// window and scales the grab into the target. The camera path converts one constant raw frame over
// and over. The registered benchmarks only choose a target size or a pixel format for these two
// shared bodies.
struct Picture {
    Picture(int width, int height)
        : pixels(std::size_t(width) * height * 4),
          view{pixels.data(), std::size_t(width) * 4, width, height} {}
    // Must stay declared before view: members initialise in declaration order, and view takes its
    // pointer from this buffer.
    std::vector<std::uint8_t> pixels;
    BgraImageView view;
};

void displayCapture(benchmark::State& state, int targetWidth, int targetHeight) {
    test::XvfbServer xvfb;
    // A server that did not start becomes the same kind of error as a failed connection, so one
    // branch below skips the benchmark for both.
    auto connection = xvfb.isRunning() ? X11Connection::open(xvfb.display())
                                       : tl::unexpected(std::string("Xvfb did not start"));
    if (!connection) {
        state.SkipWithError(connection.error().c_str());
        return;
    }
    X11ImageGrabber grabber(**connection);
    BgraScaler scaler;
    Picture target(targetWidth, targetHeight);
    for (auto _ : state) {
        auto grabbed = grabber.grab((*connection)->root(), 0, 0, 1920, 1080, 24);
        if (!grabbed) {
            state.SkipWithError(grabbed.error().localizedDescription.c_str());
            return;
        }
        scaler.scale(*grabbed, target.view);
        benchmark::ClobberMemory();
    }
}

void BM_DisplayCapture1080p(benchmark::State& state) { displayCapture(state, 1920, 1080); }
void BM_DisplayCapture1080pScaledTo720p(benchmark::State& state) {
    displayCapture(state, 1280, 720);
}

void cameraConversion(benchmark::State& state, VideoPixelFormat format) {
    const int width = 1920, height = 1080;
    // Two bytes per pixel is exactly a yuyv frame, 4,147,200 bytes; nv12 needs one and a half,
    // 3,110,400, so the same buffer covers both.
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 2, 128);
    RawVideoFrame frame;
    frame.pixelFormat = format;
    frame.width = width;
    frame.height = height;
    // A yuyv row takes 3840 bytes; an nv12 luma row has one byte per pixel, 1920.
    frame.bytesPerLine = format == VideoPixelFormat::yuyv ? std::size_t(width) * 2 : width;
    frame.data = bytes.data();
    frame.size = bytes.size();
    VideoFrameConverter converter;
    Picture target(width, height);
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter.convert(frame, target.view));
        benchmark::ClobberMemory();
    }
}

void BM_CameraYuyv1080pToBgra(benchmark::State& state) {
    cameraConversion(state, VideoPixelFormat::yuyv);
}
void BM_CameraNv12To1080pBgra(benchmark::State& state) {
    cameraConversion(state, VideoPixelFormat::nv12);
}

BENCHMARK(BM_DisplayCapture1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayCapture1080pScaledTo720p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraYuyv1080pToBgra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraNv12To1080pBgra)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
