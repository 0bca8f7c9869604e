#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qm {

// A few threads shared by serial queues that are idle almost always, so that each need not keep
// a thread of its own: a queue made on the pool runs its work in order, one item at a time, on
// whichever of the pool's threads is free. On destruction the pool finishes what was posted,
// then joins its threads; it must outlive the queues made on it.
class SequencePool {
  public:
    explicit SequencePool(int threads);
    ~SequencePool();
    SequencePool(const SequencePool&) = delete;
    SequencePool& operator=(const SequencePool&) = delete;

    void post(std::function<void()> job);

  private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;  // guarded by lock_
    bool stopping_ = false;                   // guarded by lock_
    std::vector<std::thread> threads_;
};

}  // namespace qm
