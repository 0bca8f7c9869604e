#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qm {

class SequencePool;

// Runs submitted work in FIFO order, one item at a time: on a worker thread of its own, or, made
// on a `SequencePool`, on whichever of the pool's threads is free. The thread running its work
// carries the queue's label as its name ("Quillmarrow.RTSP"). On destruction, work already
// queued still runs before the destructor returns; work submitted after destruction began is
// dropped. A queue destroyed by its own work item lets that queued work finish on its own.
class SerialQueue {
  public:
    explicit SerialQueue(std::string label);
    SerialQueue(std::string label, SequencePool& pool);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    void async(std::function<void()> work);
    // Runs `work` on the queue and waits for it; called from the queue's own thread it runs inline.
    void sync(const std::function<void()>& work);
    bool isCurrent() const;

  private:
    // Shared with the worker thread, so that it outlives a queue destroyed from its own work.
    struct State {
        std::mutex lock;
        std::condition_variable wake;
        std::deque<std::function<void()>> work;  // guarded by lock
        bool stopping = false;                   // guarded by lock
        // On a pool: an item of the queue is posted to the pool or running there.
        bool scheduled = false;  // guarded by lock
        std::string threadName;
    };
    static void run(const std::shared_ptr<State>& state);
    // Runs the next item on the pool's thread, then posts the one after it.
    static void runNext(const std::shared_ptr<State>& state, SequencePool& pool);
    void push(std::function<void()> work);  // lock held

    std::string label_;
    std::shared_ptr<State> state_;
    SequencePool* pool_ = nullptr;
    std::thread thread_;  // without a pool
};

}  // namespace qm
