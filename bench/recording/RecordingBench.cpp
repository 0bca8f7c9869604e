// CPU cost of recording the program at 1080p30 for each quality, and the memory the replay
// buffer needs per minute. Run on demand: build/<dir>/bench/recording_bench.
#include <benchmark/benchmark.h>
#include <time.h>

#include <filesystem>
#include <future>
#include <random>
#include <vector>

#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "outputs/ProgramRecorder.h"
#include "outputs/ReplayBuffer.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int frameRate = 30;

// Sums the CPU time of all threads in this process, so encoding done on worker threads here
// counts, while time spent waiting does not.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The monotonic clock is unaffected by changes to the system date. Its zero point is arbitrary, so
// only differences between two readings mean anything.
double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Camera-like pictures: a gradient with grain and a moving block, so encoders have real work.
std::vector<qm::PixelBufferRef> programFrames(int count) {
    std::vector<qm::PixelBufferRef> frames;
    // The fixed seed gives the same grain on every run, which keeps results comparable.
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        auto frame = qm::PixelBuffer::create(width, height);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = frame->row(y);
            for (int x = 0; x < width; ++x) {
                const int grain = static_cast<int>(random() % 6);
                // The pattern shifts by 3 levels per picture and the mask wraps it at 256. With x
                // = 800, i = 2 and grain 5 the value is 100 + 6 + 5 = 111.
                row[x * 4 + 0] = static_cast<std::uint8_t>((x / 8 + i * 3 + grain) & 0xFF);
                row[x * 4 + 1] = static_cast<std::uint8_t>((y / 5 + grain) & 0xFF);
                // No mask is needed: the largest sum is (1919 + 1079) / 12 = 249, and grain adds
                // at most 5, giving 254.
                row[x * 4 + 2] = static_cast<std::uint8_t>((x + y) / 12 + grain);
                row[x * 4 + 3] = 255;
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

qm::PcmBuffer silentBlock() {
    qm::PcmBuffer block(qm::AudioFormat::common(), 1024);
    block.setFrameLength(1024);
    return block;
}

// Feeds ten seconds of program to a recorder as fast as it accepts them, then divides the CPU and
// wall time by ten. The pictures are made before the loop, so their cost stays out of both
// figures.
void recordProgram(benchmark::State& state, qm::RecordingQuality quality) {
    const auto frames = programFrames(8);
    const auto block = silentBlock();
    const int seconds = 10;
    const auto file = std::filesystem::temp_directory_path() / "quillmarrow-bench-program.mov";
    for (auto _ : state) {
        std::filesystem::remove(file);
        qm::ManualHostClock clock;
        qm::ProgramRecorder recorder(clock, 1 << 20);
        if (!recorder.start(file, frameRate, quality, true, width, height)) {
            state.SkipWithError("cannot start");
            return;
        }
        const double cpuStart = processCpuSeconds();
        const double wallStart = wallSeconds();
        double audioTime = 0;
        for (int i = 0; i < seconds * frameRate; ++i) {
            const double t = static_cast<double>(i) / frameRate;
            recorder.appendVideo(frames[static_cast<std::size_t>(i) % frames.size()], t);
            // Brings audio up to the end of the current picture. A block lasts 1024 / 48000 = 21.3
            // ms and a picture 33.3 ms, so the first three pictures get 2, 2 and 1 blocks.
            for (; audioTime < t + 1.0 / frameRate; audioTime += 1024.0 / 48000) {
                recorder.appendAudio(block, audioTime);
            }
        }
        // The wait puts the finishing of the file into the measured time and keeps the promise,
        // captured by reference, alive until the callback has run.
        std::promise<void> done;
        recorder.stop([&](auto) { done.set_value(); });
        done.get_future().wait();
        const double cpu = processCpuSeconds() - cpuStart;
        const double wall = wallSeconds() - wallStart;
        // Below 1 CPU-second per second of program means less than one core's worth of work;
        // a wall ratio below 1 means the encoder outruns real time.
        state.counters["cpu_s_per_recorded_s"] = cpu / seconds;
        state.counters["wall_s_per_recorded_s"] = wall / seconds;
        // A 50 MB file for 10 seconds reports 300 MB per minute, with a megabyte taken as 1e6
        // bytes.
        state.counters["file_MB_per_min"] =
            static_cast<double>(std::filesystem::file_size(file)) / 1e6 * 60 / seconds;
    }
    std::filesystem::remove(file);
}

void BM_ProgramRecordingHevc(benchmark::State& state) {
    recordProgram(state, qm::RecordingQuality::hevcHigh);
}
void BM_ProgramRecordingProRes(benchmark::State& state) {
    recordProgram(state, qm::RecordingQuality::proRes422);
}

void BM_ReplayBufferMemory(benchmark::State& state) {
    const auto frames = programFrames(8);
    const auto block = silentBlock();
    const int seconds = 20;
    for (auto _ : state) {
        qm::ManualHostClock clock;
        qm::ManualMainQueue queue(clock);
        qm::ReplayBuffer buffer(queue, 1 << 20);
        buffer.configure(true, 60, width, height);
        buffer.waitUntilEncoded();
        const double cpuStart = processCpuSeconds();
        double audioTime = 0;
        for (int i = 0; i < seconds * frameRate; ++i) {
            const double t = static_cast<double>(i) / frameRate;
            buffer.appendVideo(frames[static_cast<std::size_t>(i) % frames.size()], t);
            for (; audioTime < t + 1.0 / frameRate; audioTime += 1024.0 / 48000) {
                buffer.appendAudio(block, audioTime);
            }
        }
        // Waits for the encoder before the CPU time and the contents are read, so that both cover
        // the pictures just fed.
        buffer.waitUntilEncoded();
        const double cpu = processCpuSeconds() - cpuStart;
        const auto contents = buffer.contents();
        // The span below needs two pictures: none would leave front() and back() undefined, and
        // one would make the divisor zero.
        if (contents.video.size() < 2) {
            state.SkipWithError("nothing buffered");
            return;
        }
        double videoBytes = 0;
        for (const auto& f : contents.video) videoBytes += f.packet->size;
        double audioBytes = 0;
        // Counts the capacity, not the filled length, as two channels of 4-byte samples: a block
        // with room for 1024 frames counts as 8192 bytes.
        for (const auto& b : contents.audio) audioBytes += 2.0 * b.pcm->frameCapacity() * 4;
        const double span = contents.video.back().host - contents.video.front().host;
        state.counters["video_MB_per_min"] = videoBytes / 1e6 * 60 / span;
        state.counters["audio_MB_per_min"] = audioBytes / 1e6 * 60 / span;
        // Divided by the seconds fed rather than the span held, since the CPU time was spent on
        // everything appended.
        state.counters["encode_cpu_s_per_s"] = cpu / seconds;
    }
}

}  // namespace

// One iteration is enough because each one already handles many seconds of program; the figures to
// read are the counters.
BENCHMARK(BM_ProgramRecordingHevc)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ProgramRecordingProRes)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReplayBufferMemory)->Iterations(1)->Unit(benchmark::kSecond);
