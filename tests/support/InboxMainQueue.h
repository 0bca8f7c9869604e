#pragma once

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/MainQueue.h"

namespace qm::test {

// A manual main queue that other threads may post to: their work waits in an inbox until the
// test thread (the one that made the queue) pumps it into the queue; every `runDue`, `advance`
// and `hasWork` pumps first. Work posted on the test thread goes straight into the queue.
// Header-only, so that it links with the tests that use the base library.
class InboxMainQueue final : public MainQueue {
  public:
    explicit InboxMainQueue(ManualHostClock& clock) : queue_(clock) {}
    Token post(std::function<void()> work) override { return postAfter(0, std::move(work)); }
    Token postAfter(double seconds, std::function<void()> work) override {
        if (std::this_thread::get_id() == owner_) return queue_.postAfter(seconds, std::move(work));
        std::lock_guard guard(inboxLock_);
        inbox_.emplace_back(seconds, std::move(work));
        return 0;  // work from other threads cannot be cancelled
    }
    void cancel(Token token) override { queue_.cancel(token); }

    void runDue() {
        pump();
        queue_.runDue();
        pump();
    }
    void advance(double seconds) {
        pump();
        queue_.advance(seconds);
        pump();
    }
    bool hasWork() {
        pump();
        return queue_.pendingCount() > 0;
    }

  private:
    void pump() {
        std::vector<std::pair<double, std::function<void()>>> arrived;
        {
            std::lock_guard guard(inboxLock_);
            arrived.swap(inbox_);
        }
        for (auto& [delay, work] : arrived) queue_.postAfter(delay, std::move(work));
    }

    ManualMainQueue queue_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex inboxLock_;
    std::vector<std::pair<double, std::function<void()>>> inbox_;  // guarded by inboxLock_
};

}  // namespace qm::test
