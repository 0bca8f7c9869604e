// Milliseconds per 1920×1080 frame on the virtual camera's path: the hand-off through the sink
// client's queue and the BGRA→YUYV conversion into a device buffer (the fake loopback layer),
// and the conversion alone with slice threads and on one thread. Anchor: the FFmpeg command line
// converting the same frames (rawvideo bgra → yuyv422), per frame.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <chrono>
#include <cstdio>

#include "BenchTiming.h"
#include "base/HostClock.h"
#include "outputs/VirtualCameraSinkClient.h"
#include "platform/virtualcam/FakeVirtualCameraBackend.h"
#include "platform/virtualcam/YuyvConverter.h"

using namespace qm;

namespace {
constexpr int kWidth = 1920, kHeight = 1080, kFrames = 60;

// An opaque card of gradients in BGRA byte order. The casts keep the low eight bits, so the ramps
// repeat every 256 pixels: x = 300 gives blue 44.
PixelBufferRef testCard() {
    auto card = PixelBuffer::create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = card->row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x + y), p[3] = 255;
        }
    }
    return card;
}

// Returns 0 when ffmpeg is not found or the temporary file cannot be opened. The elapsed time
// includes starting the process and reading the input, spread over the 60 frames.
double ffmpegMsPerFrame(const PixelBuffer& card) {
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) return 0;
    QTemporaryFile input;
    if (!input.open()) return 0;
    for (int i = 0; i < kFrames; ++i) {
        for (int y = 0; y < kHeight; ++y) {
            // Writes exactly 7680 bytes a row, so any padding between rows stays out; rawvideo
            // expects packed pixels. The whole file comes to about 498 MB.
            input.write(reinterpret_cast<const char*>(card.row(y)), kWidth * 4);
        }
    }
    // Pushes buffered bytes out to the file, because ffmpeg opens it by name in another process.
    input.flush();
    QProcess process;
    const auto start = std::chrono::steady_clock::now();
    // The null output discards the converted frames, so no time goes into writing them.
    process.start(ffmpeg, {"-v", "error", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", "1920x1080",
                           "-i", input.fileName(), "-pix_fmt", "yuyv422", "-f", "null", "-"});
    process.waitForFinished(120000);
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count() / kFrames;
}
}  // namespace

int main() {
    const PixelBufferRef card = testCard();
    const double anchor = ffmpegMsPerFrame(*card);

    // Shared with the backend, so the bench can act on the fake device from outside the client.
    auto state = std::make_shared<FakeVirtualCameraState>();
    state->nodes = {{0, "/dev/video0", "Quillmarrow"}};
    ManualHostClock clock;
    VirtualCameraSinkClient client(std::make_shared<FakeVirtualCameraBackend>(state), clock);
    const double handOff = bench::millisecondsPer(kFrames, [&] {
        clock.advance(1.0 / 30);
        client.send(card, clock.now());
        // Waiting here keeps the queued work inside the timed frame; otherwise only the hand-off
        // would be measured.
        client.waitForQueue();
        state->consumeOne();
    });
    bench::report("sink client: hand-off + YUYV", handOff, "ffmpeg CLI bgra→yuyv422", anchor);

    // YUYV takes two bytes per pixel: 4,147,200 bytes in all, with rows of 3840.
    std::vector<std::uint8_t> target(static_cast<std::size_t>(kWidth) * kHeight * 2);
    for (int threads : {0, 1}) {
        YuyvConverter converter(kWidth, kHeight, threads);
        const double ms = bench::millisecondsPer(
            kFrames, [&] { (void)converter.convert(*card, target.data(), kWidth * 2); });
        bench::report(threads == 0 ? "YUYV conversion, slice threads" : "YUYV conversion, 1 thread",
                      ms, "ffmpeg CLI bgra→yuyv422", anchor);
    }
    return 0;
}
