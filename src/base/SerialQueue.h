#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qm {

// One worker thread that runs submitted work in FIFO order. The thread carries the queue's
// label as its name ("Quillmarrow.RTSP"). On destruction, work already queued still runs, then
// the thread is joined; work submitted after destruction began is dropped. A queue destroyed by
// its own work item lets its thread finish that queued work on its own.
class SerialQueue {
  public:
    explicit SerialQueue(std::string label);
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
    };
    static void run(const std::shared_ptr<State>& state);

    std::string label_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace qm
