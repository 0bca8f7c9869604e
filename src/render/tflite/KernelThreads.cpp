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

constexpr std::uint64_t claimsOf(std::uint64_t generation, int front, int back) {
    return generation << 16 | static_cast<std::uint64_t>(front) << 8 |
           static_cast<std::uint64_t>(back);
}
std::uint64_t generationOf(std::uint64_t claims) { return claims >> 16; }
int frontOf(std::uint64_t claims) { return static_cast<int>(claims >> 8 & 0xFF); }
int backOf(std::uint64_t claims) { return static_cast<int>(claims & 0xFF); }

thread_local int callerOnlyDepth = 0;

}  // namespace

KernelThreads::CallerOnly::CallerOnly() { ++callerOnlyDepth; }
KernelThreads::CallerOnly::~CallerOnly() { --callerOnlyDepth; }

KernelThreads::KernelThreads(int workers)
    : slots_(std::max(workers, 0) + 1), shares_(slots_), finished_(slots_) {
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
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 2));
    return threads;
}

KernelThreads::Range KernelThreads::shareOf(int slot) const {
    const auto count = static_cast<std::int64_t>(count_.load(std::memory_order_relaxed));
    return {static_cast<int>(count * slot / slots_), static_cast<int>(count * (slot + 1) / slots_)};
}

KernelThreads::Range KernelThreads::partRange(int slot, int k) const {
    const Range whole = shareOf(slot);
    const int share = whole.end - whole.begin;
    return {whole.begin + (k == 0 ? 0 : share - (share >> k)),
            whole.begin + (k == kPartsPerShare - 1 ? share : share - (share >> (k + 1)))};
}

int KernelThreads::partsOf(int slot) const {
    const Range share = shareOf(slot);
    // A share of n rows has a part of at least one row for each bit of n.
    return std::min(
        kPartsPerShare,
        static_cast<int>(std::bit_width(static_cast<unsigned>(share.end - share.begin))));
}

bool KernelThreads::runOnePart(std::uint64_t generation, int slot) {
    // A share still at an earlier generation has all its parts left. It can only be so while
    // this job runs: every share is set up before its job ends. So the count read here to set
    // it up is this job's.
    auto left = [&](int share, std::uint64_t claims, int& front, int& back) {
        if (generationOf(claims) < generation) {
            front = 0;
            back = partsOf(share);
        } else {
            front = frontOf(claims);
            back = generationOf(claims) == generation ? backOf(claims) : 0;
        }
        return front < back;
    };
    int owner = slot, k = -1, front = 0, back = 0;
    std::uint64_t claims = shares_[slot].claims.load(std::memory_order_acquire);
    while (left(slot, claims, front, back)) {
        if (shares_[slot].claims.compare_exchange_weak(
                claims, claimsOf(generation, front + 1, back), std::memory_order_acq_rel)) {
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
            int f = 0, b = 0;
            if (left(other, c, f, b) && f < fewestTaken) {
                fewestTaken = f;
                victim = other;
                claims = c;
                front = f;
                back = b;
            }
        }
        if (victim < 0) return false;
        if (shares_[victim].claims.compare_exchange_weak(
                claims, claimsOf(generation, front, back - 1), std::memory_order_acq_rel)) {
            owner = victim;
            k = back - 1;
        }
    }
    // The job cannot end before this part is done, so its body and count stay valid.
    const Range range = partRange(owner, k);
    (*body_)(range.begin, range.end);
    auto& finished = finished_[slot].parts;
    finished.store(finished.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return true;
}

bool KernelThreads::allFinished() const {
    std::uint64_t finished = 0;
    for (const Finished& f : finished_) finished += f.parts.load(std::memory_order_acquire);
    return finished == partsStarted_;
}

void KernelThreads::wakeCaller() {
    // Pairs with the caller's fence between announcing that it sleeps and looking at the parts
    // finished: either it sees this thread's parts or this thread sees it asleep.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!callerAsleep_.load(std::memory_order_relaxed)) return;
    std::lock_guard guard(lock_);
    done_.notify_all();
}

void KernelThreads::work(int slot) {
    std::uint64_t seen = 0;
    auto newJob = [&] { return generation_.load(std::memory_order_acquire) != seen; };
    for (;;) {
        if (!spinUntil(newJob)) {
            std::unique_lock guard(lock_);
            // Pairs with the caller's starting a job before it looks for sleepers: either it
            // sees this one or this one sees the job.
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            wake_.wait(guard, [&] {
                return stopping_ || generation_.load(std::memory_order_seq_cst) != seen;
            });
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
            if (stopping_) return;
        }
        seen = generation_.load(std::memory_order_acquire);
        bool ran = false;
        while (runOnePart(seen, slot)) ran = true;
        if (ran) wakeCaller();
    }
}

void KernelThreads::forRanges(int count, const Body& body) {
    std::unique_lock job(jobLock_, std::defer_lock);
    if (callerOnlyDepth == 0) job.try_lock();
    if (!job.owns_lock() || workers_.empty() || count < 2) {
        if (count > 0) body(0, count);
        return;
    }
    body_ = &body;
    count_.store(count, std::memory_order_relaxed);
    const std::uint64_t generation = generation_.load(std::memory_order_relaxed) + 1;
    for (int slot = 0; slot < slots_; ++slot) {
        const int parts = partsOf(slot);
        partsStarted_ += static_cast<std::uint64_t>(parts);
        // A share with no rows is never set up by a thread: it is marked as this job's here, so
        // that no late thread takes it for a share of the job it saw.
        if (parts == 0) {
            shares_[slot].claims.store(claimsOf(generation, 0, 0), std::memory_order_relaxed);
        }
    }
    // Pairs with a worker's counting itself asleep before it looks for a new job.
    generation_.store(generation, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard guard(lock_);
        wake_.notify_all();
    }
    while (runOnePart(generation, 0)) {
    }
    if (spinUntil([&] { return allFinished(); })) return;
    std::unique_lock guard(lock_);
    callerAsleep_.store(true, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);  // pairs with the one in wakeCaller
    done_.wait(guard, [&] { return allFinished(); });
    callerAsleep_.store(false, std::memory_order_relaxed);
}

}  // namespace qm::tflite
