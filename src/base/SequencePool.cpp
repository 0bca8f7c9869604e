/*
 * Runs posted jobs on a fixed set of threads that take them from one shared deque, oldest first.
 */
#include "base/SequencePool.h"

#include <pthread.h>

#include <algorithm>

namespace qm {

SequencePool::SequencePool(int threads) {
    // A count of zero or less still gets one thread, so posted jobs can run.
    for (int i = 0; i < std::max(threads, 1); ++i) {
        threads_.emplace_back([this] { run(); });
        pthread_setname_np(threads_.back().native_handle(), "Sequences");
    }
}

SequencePool::~SequencePool() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void SequencePool::post(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SequencePool::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return stopping_ || !jobs_.empty(); });
            // Stopping alone does not end a thread; it leaves once the deque is empty, so the
            // destructor's joins wait for posted jobs.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace qm
