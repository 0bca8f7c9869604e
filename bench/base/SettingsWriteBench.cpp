#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/HostClock.h"
#include "base/JsonFile.h"
#include "base/MainQueue.h"
#include "base/Settings.h"

// The main thread's cost of 100 consecutive settings changes (a slider's steps) in a preferences
// file of a few hundred keys: saved through the coalesced save, and written at once each time as
// every change used to be. Anchor: one write of the same file, atomically with fsync, as the
// simplest program would save it. Each iteration runs all three, so the ratios hold on a shared
// machine.

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChanges = 100;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void fill(Settings& settings) {
    for (int i = 0; i < 300; ++i)
        settings.setString("Quillmarrow.key" + std::to_string(i), std::string(40, 'a' + i % 26));
    settings.sync();
}

template <class Change>
double changes(Settings& settings, Change change) {
    const auto start = Clock::now();
    for (int i = 0; i < kChanges; ++i) change(settings, i);
    const auto end = Clock::now();
    settings.sync();  // off the clock: the file catches up on the writer thread
    return seconds(start, end);
}

void HundredSettingsWrites(benchmark::State& state) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    SteadyHostClock clock;
    QtMainQueue queue;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("quillmarrow-bench-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Settings coalesced(folder / "coalesced.json", queue, clock);
    Settings atOnce(folder / "at-once.json");
    fill(coalesced);
    fill(atOnce);
    const auto volume = [](Settings& settings, int i) {
        settings.setDouble("Quillmarrow.volume", i / double(kChanges));
    };
    std::ifstream in(folder / "at-once.json", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double work = 0, before = 0, anchor = 0;
    for (auto _ : state) {
        work += changes(coalesced, volume);
        before += changes(atOnce, volume);
        const auto start = Clock::now();
        (void)writeFileAtomically(folder / "anchor.json", bytes);
        anchor += seconds(start, Clock::now());
        QCoreApplication::processEvents();
    }
    std::filesystem::remove_all(folder);
    const double runs = static_cast<double>(state.iterations());
    state.counters["coalesced_100_ms"] = work / runs * 1e3;
    state.counters["at_once_100_ms"] = before / runs * 1e3;
    state.counters["anchor_one_ms"] = anchor / runs * 1e3;
    state.counters["ratio"] = anchor > 0 ? work / anchor : 0;
    state.counters["at_once_ratio"] = anchor > 0 ? before / anchor : 0;
}
BENCHMARK(HundredSettingsWrites)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace qm
