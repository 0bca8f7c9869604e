// Milliseconds of NDISender::sendVideo for 1080p and 2160p program frames (the copy into the
// send buffer and the hand-over to the send queue) and of converting one received 1080p frame
// into a pooled BGRA picture. The anchor of each is one plain memcpy of the same frame, the
// least any sender or receiver has to do; the ratio is printed as a counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/ndi/LoopbackNdiRuntime.h"
#include "sources/NDIReceiver.h"
#include "sources/NDISender.h"

namespace qm {
namespace {

// A runtime that accepts every frame and keeps none, so only our side is measured.
class DiscardingRuntime final : public ndi::NdiRuntime {
  public:
    bool initialize() override { return true; }
    std::string version() override { return "bench"; }
    // The finder side stays empty: no instance and no sources, since the benchmarks name their
    // sender and receiver directly.
    ndi::FinderInstance createFinder(const ndi::FinderSettings&) override { return nullptr; }
    std::vector<std::string> currentSources(ndi::FinderInstance) override { return {}; }
    void destroyFinder(ndi::FinderInstance) override {}
    // Receivers, captures and frees all go to the loopback, so an instance or frame is released by
    // the same object that produced it.
    ndi::ReceiverInstance createReceiver(const ndi::ReceiverSettings& settings) override {
        return loopback.createReceiver(settings);
    }
    ndi::CaptureResult capture(ndi::ReceiverInstance r, ndi::VideoFrame& v, ndi::AudioFrame& a,
                               int timeoutMs) override {
        return loopback.capture(r, v, a, timeoutMs);
    }
    void freeVideo(ndi::ReceiverInstance r, const ndi::VideoFrame& v) override {
        loopback.freeVideo(r, v);
    }
    void freeAudio(ndi::ReceiverInstance r, const ndi::AudioFrame& a) override {
        loopback.freeAudio(r, a);
    }
    void destroyReceiver(ndi::ReceiverInstance r) override { loopback.destroyReceiver(r); }
    ndi::SenderInstance createSender(const ndi::SenderSettings& settings) override {
        return loopback.createSender(settings);
    }
    // Drops the frame at once. The receive benchmark needs real delivery, so it calls the
    // loopback's sendVideo directly instead of this one.
    void sendVideo(ndi::SenderInstance, const ndi::VideoFrame&) override {}
    void sendAudio(ndi::SenderInstance, const ndi::AudioFrame&) override {}
    void destroySender(ndi::SenderInstance s) override { loopback.destroySender(s); }

    // Public so that the receive benchmark can create a sender on it and push frames through.
    ndi::LoopbackNdiRuntime loopback;
};

double memcpyMilliseconds(std::size_t bytes, int rounds) {
    // Filling both buffers here touches their memory before the clock starts. bytes must not be
    // zero, because the loop takes a remainder by it.
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        // Changes one source byte per round, so no two neighbouring copies are plainly identical
        // work that could be merged.
        from[std::size_t(i) % bytes] = std::uint8_t(i);
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count() /
           rounds;
}

// Call it after the benchmark loop, when the iteration count is final. With 30 ms over 20
// iterations and a memcpy of 0.5 ms, the counters read 1.5, 0.5 and a ratio of 3.
void reportAgainstMemcpy(benchmark::State& state, std::size_t bytes, double totalMs) {
    const double ours = totalMs / double(state.iterations());
    const double anchor = memcpyMilliseconds(bytes, 20);
    state.counters["ms"] = ours;
    state.counters["memcpy_ms"] = anchor;
    state.counters["ratio"] = ours / anchor;
}

void sendVideo(benchmark::State& state, int width, int height) {
    NDIManager manager(std::make_shared<DiscardingRuntime>());
    auto sender = NDISender::create(manager, "Quillmarrow Program");
    auto frame = PixelBuffer::create(width, height);
    frame->fill(10, 20, 30, 255);
    double time = 0, totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The time is raised before it is passed, so the first frame carries 1/60 s and later ones
        // keep rising.
        sender->sendVideo(frame, time += 1.0 / 60.0);
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    sender->teardown();
    reportAgainstMemcpy(state, frame->byteCount(), totalMs);
}

void BM_SendVideo1080p(benchmark::State& state) { sendVideo(state, 1920, 1080); }
void BM_SendVideo2160p(benchmark::State& state) { sendVideo(state, 3840, 2160); }

// Sends one frame at a time through the loopback and waits until the receiver's callback has
// counted it, so frames never overlap and each iteration covers the whole way from send to
// delivered picture.
void BM_ReceiveConvert1080p(benchmark::State& state) {
    auto runtime = std::make_shared<DiscardingRuntime>();
    NDIManager manager(runtime);
    auto receiver = NDIReceiver::create(manager, "Camera");
    // Uses the name the receiver was created with, "Camera".
    const auto camera = runtime->loopback.createSender({"Camera", {}, false, false});
    // Atomic, so the count can be raised on another thread while this one polls it.
    std::atomic<long> converted{0};
    receiver->setOnVideo([&](PixelBufferRef) { ++converted; });
    receiver->start();
    std::vector<std::uint8_t> bytes(1920u * 1080u * 4u, 7);
    ndi::VideoFrame frame;
    frame.width = 1920;
    frame.height = 1080;
    frame.fourCC = ndi::kFourCCBGRA;
    frame.data = bytes.data();
    frame.lineStride = 1920 * 4;
    // The loopback's own copy on send is timed apart and taken off, leaving the conversion.
    double totalMs = 0;
    for (auto _ : state) {
        // Read before the send. Taken afterwards, it could already include this frame, and the
        // wait below would then never see a change.
        const long before = converted;
        const auto start = std::chrono::steady_clock::now();
        runtime->loopback.sendVideo(camera, frame);
        while (converted == before) std::this_thread::yield();
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    // Stopped while converted still exists: the callback refers to it, and as the later local it
    // is destroyed before receiver.
    receiver->stop();
    // Takes off one average memcpy per iteration: 300 ms over 100 iterations with a 0.5 ms copy
    // leaves 250 ms, or 2.5 ms each. Only the counters are corrected; the library's own time
    // column still includes the copy.
    totalMs -= memcpyMilliseconds(bytes.size(), 20) * double(state.iterations());
    reportAgainstMemcpy(state, bytes.size(), totalMs);
}

BENCHMARK(BM_SendVideo1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendVideo2160p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveConvert1080p)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
