#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qm {

// One worker thread that runs submitted work in FIFO order. The thread carries the queue's
// label as its name ("Quillmarrow.RTSP"). On destruction, work already queued still runs, then
// the thread is joined; work submitted after destruction began is dropped.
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
    void run();

    std::string label_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;  // guarded by lock_
    bool stopping_ = false;                   // guarded by lock_
    std::thread thread_;
};

}  // namespace qm
