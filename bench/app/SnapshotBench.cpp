/*
 * Times copyPicture and writePNG against a reference step run in the same loop pass. Both
 * benchmarks build one gradient picture before the loop, read a steady clock between the steps,
 * and add each span to one of two running sums. After the loop a shared helper turns the sums into
 * mean milliseconds and a ratio, shown as counters. The PNG case must write its raw input file
 * before the loop, because the reference command reads it in every pass, and it deletes its folder
 * last.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/StillPicture.h"
#include "base/PixelBuffer.h"

// A snapshot's two costs at 1080p and 2160p: the main thread's copy of the rendered frame (anchor:
// one memcpy of the same bytes) and the worker's PNG (anchor: the FFmpeg command line encoding
// the same BGRA picture, its start-up included). Each iteration runs both, so the ratio holds on
// a shared machine.

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

// The casts keep the low byte, so the ramps repeat every 256 pixels: x = 300, y = 10 stores 44,
// 10, 54 and an opaque 255.
PixelBufferRef gradient(int width, int height) {
    auto picture = PixelBuffer::create(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture->row(y);
        for (int x = 0; x < width; ++x) {
            row[x * 4 + 0] = static_cast<std::uint8_t>(x);
            row[x * 4 + 1] = static_cast<std::uint8_t>(y);
            row[x * 4 + 2] = static_cast<std::uint8_t>(x + y);
            row[x * 4 + 3] = 255;
        }
    }
    return picture;
}

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Takes sums in seconds over all iterations: 0.5 s over 100 runs shows as 5 ms. The run count
// cancels out of the ratio, and a zero anchor gives 0 instead of a division by zero.
void report(benchmark::State& state, double work, double anchor) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["work_ms"] = work / runs * 1e3;
    state.counters["anchor_ms"] = anchor / runs * 1e3;
    state.counters["ratio"] = anchor > 0 ? work / anchor : 0;
}

void FrameCopy(benchmark::State& state) {
    const auto picture = gradient(int(state.range(0)), int(state.range(1)));
    const std::size_t bytes = std::size_t(picture->bytesPerRow()) * std::size_t(picture->height());
    std::vector<std::uint8_t> plain(bytes);
    double work = 0, anchor = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto copied = copyPicture(*picture);
        benchmark::DoNotOptimize(copied);
        const auto copiedAt = Clock::now();
        // One memcpy spans every row from row 0, row padding included, so it relies on the rows
        // lying back to back in memory.
        std::memcpy(plain.data(), picture->row(0), bytes);
        benchmark::DoNotOptimize(plain.data());
        const auto end = Clock::now();
        work += seconds(start, copiedAt);
        anchor += seconds(copiedAt, end);
    }
    report(state, work, anchor);
}

void StillPNG(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const auto picture = gradient(width, height);
    const auto folder = std::filesystem::temp_directory_path() / "quillmarrow-bench-snapshot";
    std::filesystem::create_directories(folder);
    const auto raw = folder / "frame.bgra";
    {
        // Writing width * 4 bytes per row leaves out any row padding, since rawvideo input is
        // tightly packed. The enclosing braces close the stream, so the file is flushed before
        // ffmpeg opens it.
        std::ofstream out(raw, std::ios::binary);
        for (int y = 0; y < height; ++y)
            out.write(reinterpret_cast<const char*>(picture->row(y)), std::streamsize(width) * 4);
    }
    const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s " +
                                std::to_string(width) + "x" + std::to_string(height) + " -i '" +
                                raw.string() + "' -frames:v 1 '" +
                                (folder / "anchor.png").string() + "'";
    double work = 0, anchor = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!writePNG(*picture, folder / "snapshot.png")) state.SkipWithError("PNG not written");
        const auto writtenAt = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
        const auto end = Clock::now();
        work += seconds(start, writtenAt);
        anchor += seconds(writtenAt, end);
    }
    report(state, work, anchor);
    std::filesystem::remove_all(folder);
}

BENCHMARK(FrameCopy)->Args({1920, 1080})->Args({3840, 2160})->UseRealTime();
// Real time is needed because the CPU time of the ffmpeg child process is not charged to this one.
BENCHMARK(StillPNG)->Args({1920, 1080})->Args({3840, 2160})->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace qm
