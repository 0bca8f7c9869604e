#include "render/tflite/KernelThreads.h"

#include <algorithm>
#include <chrono>

namespace qm::tflite {

namespace {

constexpr int kPartsPerThread = 3;
// A model's kernels follow one another within microseconds: a worker watches for the next one
// this long before it sleeps, and the caller for its last parts before it waits.
constexpr auto kSpin = std::chrono::microseconds(200);

template <class Done>
bool spinUntil(const Done& done) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

std::uint32_t generationOf(std::uint64_t state) { return static_cast<std::uint32_t>(state >> 32); }
int partsOf(std::uint64_t state) { return static_cast<int>((state >> 16) & 0xFFFF); }
int nextPartOf(std::uint64_t state) { return static_cast<int>(state & 0xFFFF); }

}  // namespace

KernelThreads::KernelThreads(int workers) {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

KernelThreads::~KernelThreads() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

KernelThreads& KernelThreads::shared() {
    static KernelThreads threads(
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 3));
    return threads;
}

bool KernelThreads::runOnePart(std::uint64_t generation) {
    std::uint64_t state = state_.load(std::memory_order_acquire);
    int part = 0, parts = 0;
    do {
        if (generationOf(state) != generation) return false;
        part = nextPartOf(state);
        parts = partsOf(state);
        if (part >= parts) return false;
    } while (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel,
                                           std::memory_order_acquire));
    // The job cannot end before this part is done, so its body and count stay valid.
    const auto count = static_cast<std::int64_t>(count_);
    (*body_)(static_cast<int>(count * part / parts), static_cast<int>(count * (part + 1) / parts));
    if (partsDone_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) {
        std::lock_guard guard(lock_);
        finished_.notify_all();
    }
    return true;
}

void KernelThreads::work() {
    std::uint32_t seen = 0;
    auto newJob = [&] { return generationOf(state_.load(std::memory_order_acquire)) != seen; };
    for (;;) {
        if (spinUntil(newJob)) {
            seen = generationOf(state_.load(std::memory_order_acquire));
        } else {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return stopping_ || newJob(); });
            if (stopping_) return;
            seen = generationOf(state_.load(std::memory_order_acquire));
        }
        while (runOnePart(seen)) {
        }
    }
}

void KernelThreads::forRanges(int count, const Body& body) {
    std::unique_lock job(jobLock_, std::try_to_lock);
    const int parts = std::min({count, (workerCount() + 1) * kPartsPerThread, 0xFFFF});
    if (!job.owns_lock() || workers_.empty() || parts <= 1) {
        if (count > 0) body(0, count);
        return;
    }
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(lock_);
        body_ = &body;
        count_ = count;
        partsDone_.store(0, std::memory_order_relaxed);
        generation = generationOf(state_.load(std::memory_order_relaxed)) + 1;
        if (generation == 0) generation = 1;  // workers start having seen 0
        state_.store(std::uint64_t{generation} << 32 | static_cast<std::uint64_t>(parts) << 16,
                     std::memory_order_release);
    }
    wake_.notify_all();
    while (runOnePart(generation)) {
    }
    auto allDone = [&] { return partsDone_.load(std::memory_order_acquire) == parts; };
    if (spinUntil(allDone)) return;
    std::unique_lock guard(lock_);
    finished_.wait(guard, allDone);
}

}  // namespace qm::tflite
