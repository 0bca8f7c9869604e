#include "render/tflite/KernelThreads.h"

#include <algorithm>
#include <chrono>

namespace qm::tflite {

namespace {

constexpr int kPartsPerThread = 3;
// A model's kernels follow one another within microseconds: a worker watches for the next one
// this long before it sleeps, and the caller for its last parts before it waits.
constexpr auto kSpin = std::chrono::microseconds(200);

// Between yields a spinning thread checks this often, pausing in between: a yield is a system
// call of a microsecond or more, longer than many of the kernels' parts.
constexpr int kChecksPerYield = 64;

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

template <class Done>
bool spinUntil(const Done& done) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int checks = 1; !done(); ++checks) {
        if (checks % kChecksPerYield != 0) {
            pause();
            continue;
        }
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// A job has at most this many parts: one bit each in the state word.
constexpr int kMaxParts = 26;

std::uint32_t generationOf(std::uint64_t state) { return static_cast<std::uint32_t>(state >> 32); }
int partsOf(std::uint64_t state) { return static_cast<int>((state >> kMaxParts) & 0x3F); }
std::uint32_t unclaimedOf(std::uint64_t state) {
    const int parts = partsOf(state);
    return ~static_cast<std::uint32_t>(state) & ((std::uint32_t{1} << parts) - 1);
}

// The part that the thread in `slot` of `slots` claims next among `unclaimed`, or -1: the first
// of its own share of the parts, so that it works on the same rows from one kernel to the next
// while they are still in its cache; once its share is done, the last part left of another's.
int partFor(std::uint32_t unclaimed, int parts, int slot, int slots) {
    if (unclaimed == 0) return -1;
    const int first = slot * parts / slots, end = (slot + 1) * parts / slots;
    const std::uint32_t share =
        ((std::uint32_t{1} << end) - 1) & ~((std::uint32_t{1} << first) - 1);
    if (const std::uint32_t own = unclaimed & share) return __builtin_ctz(own);
    return 31 - __builtin_clz(unclaimed);
}

thread_local int callerOnlyDepth = 0;

}  // namespace

KernelThreads::CallerOnly::CallerOnly() { ++callerOnlyDepth; }
KernelThreads::CallerOnly::~CallerOnly() { --callerOnlyDepth; }

KernelThreads::KernelThreads(int workers) : slots_(std::max(workers, 0) + 1) {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this, i] { work(i + 1); });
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

bool KernelThreads::runOnePart(std::uint64_t generation, int slot) {
    std::uint64_t state = state_.load(std::memory_order_acquire);
    int part = 0, parts = 0;
    do {
        if (generationOf(state) != generation) return false;
        parts = partsOf(state);
        part = partFor(unclaimedOf(state), parts, slot, slots_);
        if (part < 0) return false;
    } while (!state_.compare_exchange_weak(state, state | std::uint64_t{1} << part,
                                           std::memory_order_acq_rel, std::memory_order_acquire));
    // The job cannot end before this part is done, so its body and count stay valid.
    const auto count = static_cast<std::int64_t>(count_);
    (*body_)(static_cast<int>(count * part / parts), static_cast<int>(count * (part + 1) / parts));
    if (partsDone_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) {
        std::lock_guard guard(lock_);
        finished_.notify_all();
    }
    return true;
}

void KernelThreads::work(int slot) {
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
        while (runOnePart(seen, slot)) {
        }
    }
}

void KernelThreads::forRanges(int count, const Body& body) {
    std::unique_lock job(jobLock_, std::defer_lock);
    if (callerOnlyDepth == 0) job.try_lock();
    const int parts = std::min({count, (workerCount() + 1) * kPartsPerThread, kMaxParts});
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
        state_.store(std::uint64_t{generation} << 32 | static_cast<std::uint64_t>(parts)
                                                           << kMaxParts,
                     std::memory_order_release);
    }
    wake_.notify_all();
    while (runOnePart(generation, 0)) {
    }
    auto allDone = [&] { return partsDone_.load(std::memory_order_acquire) == parts; };
    if (spinUntil(allDone)) return;
    std::unique_lock guard(lock_);
    finished_.wait(guard, allDone);
}

}  // namespace qm::tflite
