#pragma once

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "WaitUntil.h"
#include "base/MainQueue.h"

namespace qm::test {

// Like ManualMainQueue (work runs only in `runDue`/`advance`, with the clock at each item's due
// time), but worker threads may post while the test drives it. Work runs outside the lock, so
// it may wait for a worker that is posting.
class LockedManualMainQueue final : public MainQueue {
  public:
    explicit LockedManualMainQueue(ManualHostClock& clock) : clock_(clock) {}
    ~LockedManualMainQueue() override;

    Token post(std::function<void()> work) override { return postAfter(0, std::move(work)); }
    Token postAfter(double seconds, std::function<void()> work) override;
    void cancel(Token token) override;

    void runDue();
    void advance(double seconds);
    std::size_t pendingCount();
    // The due times of the pending work, earliest first.
    std::vector<double> dueTimes();
    // Waits, at most `limit` of real time, until `count` items are pending: for work that a
    // worker thread posts.
    bool waitForPending(std::size_t count = 1,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));

  private:
    using Key = std::pair<double, Token>;
    // Takes the earliest item due by `until`, setting the clock to its due time.
    std::function<void()> takeDue(double until);

    ManualHostClock& clock_;
    std::mutex lock_;
    Token nextToken_ = 1;                           // guarded by lock_
    std::map<Key, std::function<void()>> pending_;  // guarded by lock_
};

inline MainQueue::Token LockedManualMainQueue::postAfter(double seconds,
                                                         std::function<void()> work) {
    std::lock_guard guard(lock_);
    const Token token = nextToken_++;
    pending_.emplace(Key{clock_.now() + std::max(0.0, seconds), token}, std::move(work));
    return token;
}

// Dropped work is destroyed outside the lock: what it holds may cancel other work as it goes.
inline void LockedManualMainQueue::cancel(Token token) {
    std::function<void()> dropped;
    std::lock_guard guard(lock_);
    const auto entry = std::find_if(pending_.begin(), pending_.end(),
                                    [token](const auto& e) { return e.first.second == token; });
    if (entry == pending_.end()) return;
    dropped = std::move(entry->second);
    pending_.erase(entry);
}

inline LockedManualMainQueue::~LockedManualMainQueue() {
    for (;;) {
        std::map<Key, std::function<void()>> dropped;
        {
            std::lock_guard guard(lock_);
            dropped.swap(pending_);
        }
        if (dropped.empty()) return;
    }
}

inline std::function<void()> LockedManualMainQueue::takeDue(double until) {
    std::lock_guard guard(lock_);
    if (pending_.empty() || pending_.begin()->first.first > until) return {};
    auto work = std::move(pending_.begin()->second);
    clock_.set(std::max(clock_.now(), pending_.begin()->first.first));
    pending_.erase(pending_.begin());
    return work;
}

inline void LockedManualMainQueue::runDue() {
    while (auto work = takeDue(clock_.now())) work();
}

inline void LockedManualMainQueue::advance(double seconds) {
    const double target = clock_.now() + seconds;
    while (auto work = takeDue(target)) work();
    clock_.set(target);
    runDue();
}

inline std::size_t LockedManualMainQueue::pendingCount() {
    std::lock_guard guard(lock_);
    return pending_.size();
}

inline std::vector<double> LockedManualMainQueue::dueTimes() {
    std::lock_guard guard(lock_);
    std::vector<double> times;
    for (const auto& entry : pending_) times.push_back(entry.first.first);
    return times;
}

inline bool LockedManualMainQueue::waitForPending(std::size_t count,
                                                  std::chrono::milliseconds limit) {
    return waitUntil([&] { return pendingCount() >= count; }, limit);
}

}  // namespace qm::test
