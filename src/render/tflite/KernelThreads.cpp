#include "render/tflite/KernelThreads.h"

#include <algorithm>
#include <bit>
#include <chrono>

namespace qm::tflite {

namespace {

// A model's kernels follow one another within microseconds: a worker watches for the next one
// this long before it sleeps, and the caller for its last parts before it waits.
constexpr auto kSpin = std::chrono::microseconds(200);

// Between yields a spinning thread checks this often, pausing in between: a yield is a system
// call of a microsecond or more, longer than many of the kernels' parts. For its first checks
// (about 25 µs) it does not yield at all: the next kernel, or the last part of this one, nearly
// always comes within that time.
constexpr int kChecksPerYield = 64;
constexpr int kChecksBeforeYielding = 1024;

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
        if (checks >= kChecksBeforeYielding) std::this_thread::yield();
    }
    return true;
}

// Each thread's share of a job is cut into up to this many parts, each half the size of the one
// before (the last two equal): a thread that finishes early takes a small part from one still
// busy, so that all of them end at nearly the same time.
constexpr int kPartsPerShare = 6;

constexpr std::uint64_t claimsOf(std::uint32_t generation, int front, int back) {
    return std::uint64_t{generation} << 32 | static_cast<std::uint64_t>(front) << 8 |
           static_cast<std::uint64_t>(back);
}
std::uint32_t generationOf(std::uint64_t claims) {
    return static_cast<std::uint32_t>(claims >> 32);
}
int frontOf(std::uint64_t claims) { return static_cast<int>(claims >> 8 & 0xFF); }
int backOf(std::uint64_t claims) { return static_cast<int>(claims & 0xFF); }

thread_local int callerOnlyDepth = 0;

}  // namespace

KernelThreads::CallerOnly::CallerOnly() { ++callerOnlyDepth; }
KernelThreads::CallerOnly::~CallerOnly() { --callerOnlyDepth; }

KernelThreads::KernelThreads(int workers) : slots_(std::max(workers, 0) + 1), shares_(slots_) {
    for (int i = 1; i < slots_; ++i) workers_.emplace_back([this, i] { work(i); });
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

KernelThreads::Range KernelThreads::partRange(int slot, int k) const {
    const auto count = static_cast<std::int64_t>(count_);
    const auto shareBegin = static_cast<int>(count * slot / slots_);
    const int share = static_cast<int>(count * (slot + 1) / slots_) - shareBegin;
    return {shareBegin + (k == 0 ? 0 : share - (share >> k)),
            shareBegin + (k == kPartsPerShare - 1 ? share : share - (share >> (k + 1)))};
}

bool KernelThreads::runOnePart(std::uint32_t generation, int slot) {
    int owner = slot, k = -1;
    std::uint64_t claims = shares_[slot].claims.load(std::memory_order_acquire);
    while (generationOf(claims) == generation && frontOf(claims) < backOf(claims)) {
        const int front = frontOf(claims);
        if (shares_[slot].claims.compare_exchange_weak(
                claims, claimsOf(generation, front + 1, backOf(claims)), std::memory_order_acq_rel,
                std::memory_order_acquire)) {
            k = front;
            break;
        }
    }
    while (k < 0) {
        // Parts halve in size, so the share with the fewest claimed from its front has the
        // most rows left.
        int victim = -1, fewestTaken = kPartsPerShare;
        for (int other = 0; other < slots_; ++other) {
            const std::uint64_t c = shares_[other].claims.load(std::memory_order_acquire);
            if (generationOf(c) == generation && frontOf(c) < backOf(c) &&
                frontOf(c) < fewestTaken) {
                fewestTaken = frontOf(c);
                victim = other;
                claims = c;
            }
        }
        if (victim < 0) return false;
        const int back = backOf(claims) - 1;
        if (shares_[victim].claims.compare_exchange_weak(
                claims, claimsOf(generation, frontOf(claims), back), std::memory_order_acq_rel,
                std::memory_order_acquire)) {
            owner = victim;
            k = back;
        }
    }
    // The job cannot end before this part is done, so its body and count stay valid.
    const Range range = partRange(owner, k);
    (*body_)(range.begin, range.end);
    auto& finished = shares_[slot].finished;
    finished.store(finished.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
    if (callerAsleep_.load(std::memory_order_seq_cst)) {
        std::lock_guard guard(lock_);
        finished_.notify_all();
    }
    return true;
}

bool KernelThreads::allFinished() const {
    std::uint64_t finished = 0;
    for (const Share& share : shares_) finished += share.finished.load(std::memory_order_seq_cst);
    return finished == partsStarted_;
}

void KernelThreads::work(int slot) {
    std::uint32_t seen = 0;
    auto newJob = [&] { return generation_.load(std::memory_order_acquire) != seen; };
    for (;;) {
        if (!spinUntil(newJob)) {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return stopping_ || newJob(); });
            if (stopping_) return;
        }
        seen = generation_.load(std::memory_order_acquire);
        while (runOnePart(seen, slot)) {
        }
    }
}

void KernelThreads::forRanges(int count, const Body& body) {
    std::unique_lock job(jobLock_, std::defer_lock);
    if (callerOnlyDepth == 0) job.try_lock();
    if (!job.owns_lock() || workers_.empty() || count < 2) {
        if (count > 0) body(0, count);
        return;
    }
    {
        std::lock_guard guard(lock_);
        body_ = &body;
        count_ = count;
        std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
        if (generation == 0) generation = 1;  // workers start having seen 0
        for (int slot = 0; slot < slots_; ++slot) {
            // A share of n rows has a part of at least one row for each bit of n, at most
            // kPartsPerShare.
            const Range share = {partRange(slot, 0).begin, partRange(slot, kPartsPerShare - 1).end};
            const int parts = std::min(
                kPartsPerShare,
                static_cast<int>(std::bit_width(static_cast<unsigned>(share.end - share.begin))));
            partsStarted_ += static_cast<std::uint64_t>(parts);
            shares_[slot].claims.store(claimsOf(generation, 0, parts), std::memory_order_relaxed);
        }
        generation_.store(generation, std::memory_order_release);
    }
    wake_.notify_all();
    while (runOnePart(generation_.load(std::memory_order_relaxed), 0)) {
    }
    if (spinUntil([&] { return allFinished(); })) return;
    std::unique_lock guard(lock_);
    callerAsleep_.store(true, std::memory_order_seq_cst);
    finished_.wait(guard, [&] { return allFinished(); });
    callerAsleep_.store(false, std::memory_order_relaxed);
}

}  // namespace qm::tflite
