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

    // The process's pool: up to two workers, fewer on machines with fewer cores. A third one
    // shortens a segmentation a little but costs more processor time than it saves: it adds a
    // border between shares in every kernel, across which the threads read each other's rows,
    // and the studio's drawing and encoders need those cores.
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
    // What is left of one thread's share of a job: the job's generation (bits 16-63), the
    // share's next part from the front (bits 8-15) and one past its last unclaimed part (bits
    // 0-7). Its thread claims from the front, the others from the back. A share that still holds
    // an earlier job's generation has none of its parts claimed: whoever comes to it first sets
    // it up, so that starting a job writes nothing but the job itself. On a cache line of its own,
    // so that a thread claims its own parts without touching another's line.
    struct alignas(64) Share {
        std::atomic<std::uint64_t> claims{0};
    };
    // The parts one thread has run, of any share, over all jobs; written by it alone, read by
    // the caller waiting for its job, on a line apart from the claims so that the caller's reads
    // do not take the line from under the thread's next claim.
    struct alignas(64) Finished {
        std::atomic<std::uint64_t> parts{0};
    };

    // The caller is slot 0, worker i slot i + 1.
    void work(int slot);
    // The rows of slot `slot`'s share of the current job.
    Range shareOf(int slot) const;
    // The rows of part k of slot `slot`'s share of the current job: the parts halve in size.
    Range partRange(int slot, int k) const;
    // The number of parts of slot `slot`'s share of the current job.
    int partsOf(int slot) const;
    // Claims a part of job `generation` and runs it; false when there is none left. The thread
    // takes its own share's parts first, so that it works on the same rows from one kernel to
    // the next while they are still in its cache, then the smallest part left of the share with
    // the most left.
    bool runOnePart(std::uint64_t generation, int slot);
    bool allFinished() const;
    // Wakes the caller if it sleeps until its parts are done; called by a worker once it finds
    // nothing more to run.
    void wakeCaller();

    const int slots_;  // the workers and the caller
    std::vector<Share> shares_;
    std::vector<Finished> finished_;
    // The job last started, on one line that the caller alone writes.
    alignas(64) std::atomic<std::uint64_t> generation_{0};
    const Body* body_ = nullptr;  // read only by whoever holds an unfinished part
    // Read by a thread that finds a share not yet set up, which may be a late one reading it as
    // the caller starts the next job: it then fails to claim the share, which that job has set up.
    std::atomic<int> count_{0};
    std::uint64_t partsStarted_ = 0;  // the parts of every job so far

    // Workers asleep until the next job, and whether the caller sleeps until its parts are done:
    // either side wakes the other only when this says it sleeps.
    alignas(64) std::atomic<int> sleepers_{0};
    alignas(64) std::atomic<bool> callerAsleep_{false};

    std::mutex jobLock_;  // held by the caller of the running job
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace qm::tflite
