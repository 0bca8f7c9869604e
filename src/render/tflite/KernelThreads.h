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
// every part is done; the caller works too, so a busy machine that is slow to wake a worker
// only loses that worker's share. Each thread starts on the same share of the parts in every
// call, so that consecutive kernels over the same rows find them in its cache, and then takes
// what is left of the others'. While one call runs, a call from another thread does its whole
// range itself rather than wait.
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
    // The caller is slot 0, worker i slot i + 1.
    void work(int slot);
    // Claims a part of the current job and runs it; false when there is none left.
    bool runOnePart(std::uint64_t generation, int slot);

    // The current job's generation (high 32 bits), number of parts (next 6) and one bit for each
    // part claimed (low 26), in one word so that a late worker never claims a part of a later job.
    std::atomic<std::uint64_t> state_{0};
    const int slots_;             // the workers and the caller
    const Body* body_ = nullptr;  // read only by whoever holds an unfinished part
    int count_ = 0;
    std::atomic<int> partsDone_{0};

    std::mutex jobLock_;  // held by the caller of the running job
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace qm::tflite
