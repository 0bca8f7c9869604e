#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qm::tflite {

// A few threads that share the rows of one large kernel with its caller. `forRanges` splits
// [0, count) into parts, runs `body` on them on the workers and the caller, and returns once
// every part is done. Each thread starts on the same share of the range in every call, so that
// consecutive kernels over the same rows find them in its cache, and then takes the smallest
// parts left of the others': a worker that a busy machine is slow to wake, or that runs slower
// than the others, holds the call up by little more than its smallest part. While one call runs,
// a call from another thread does its whole range itself rather than wait.
class KernelThreads {
  public:
    // What `forRanges` runs: a callable `void(int begin, int end)` taken by reference for the
    // length of the call, so that handing it over copies and allocates nothing.
    class Body {
      public:
        template <class F>
        Body(const F& f)  // implicit, so that a lambda passes as it is
            : object_(&f), call_([](const void* o, int begin, int end) {
                  (*static_cast<const F*>(o))(begin, end);
              }) {}
        void operator()(int begin, int end) const { call_(object_, begin, end); }

      private:
        const void* object_;
        void (*call_)(const void*, int, int);
    };

    explicit KernelThreads(int workers);
    ~KernelThreads();
    KernelThreads(const KernelThreads&) = delete;
    KernelThreads& operator=(const KernelThreads&) = delete;

    // The process's pool: up to three workers, fewer on machines with fewer cores.
    static KernelThreads& shared();

    // While one lives, the calls of the thread that made it run their whole range themselves.
    class CallerOnly {
      public:
        CallerOnly();
        ~CallerOnly();
        CallerOnly(const CallerOnly&) = delete;
        CallerOnly& operator=(const CallerOnly&) = delete;
    };

    int workerCount() const { return static_cast<int>(workers_.size()); }
    void forRanges(int count, const Body& body);

  private:
    struct Range {
        int begin, end;
    };
    // One thread's share of the current job and what that thread has done, on a cache line of
    // its own: the thread claims and counts its own parts without touching another's line.
    struct alignas(64) Share {
        // The job's generation (high 32 bits), the share's next part from the front (bits 8-15)
        // and one past its last unclaimed part (bits 0-7). Its thread claims from the front,
        // the others from the back, so that a late worker never claims a part of a later job.
        std::atomic<std::uint64_t> claims{0};
        // The parts this thread has run, of any share, over all jobs; written by it alone.
        std::atomic<std::uint64_t> finished{0};
    };

    // The caller is slot 0, worker i slot i + 1.
    void work(int slot);
    // The rows of part k of slot `slot`'s share: the parts halve in size.
    Range partRange(int slot, int k) const;
    // Claims a part of job `generation` and runs it; false when there is none left. The thread
    // takes its own share's parts first, so that it works on the same rows from one kernel to
    // the next while they are still in its cache, then the smallest part left of the share with
    // the most left.
    bool runOnePart(std::uint32_t generation, int slot);
    bool allFinished() const;

    const int slots_;  // the workers and the caller
    std::vector<Share> shares_;
    alignas(64) std::atomic<std::uint32_t> generation_{0};  // of the job last started
    const Body* body_ = nullptr;  // read only by whoever holds an unfinished part
    int count_ = 0;
    std::uint64_t partsStarted_ = 0;  // the parts of every job so far; the caller's alone
    // Set while the caller sleeps until its job's parts are done: whoever finishes one wakes it.
    std::atomic<bool> callerAsleep_{false};

    std::mutex jobLock_;  // held by the caller of the running job
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace qm::tflite
