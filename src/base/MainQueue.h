#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "base/HostClock.h"

class QObject;

namespace qm {

// Work deferred to the main thread, now or after a delay. Every engine takes one injected, so
// tests drive deferred completions with a manual queue instead of waiting.
class MainQueue {
  public:
    using Token = std::uint64_t;
    virtual ~MainQueue() = default;
    // Safe to call from any thread.
    virtual Token post(std::function<void()> work) = 0;
    virtual Token postAfter(double seconds, std::function<void()> work) = 0;
    // Cancelling work that already ran or was cancelled does nothing.
    virtual void cancel(Token token) = 0;
};

// Runs work on the Qt event loop of the thread that created it (the main thread).
class QtMainQueue final : public MainQueue {
  public:
    QtMainQueue();
    ~QtMainQueue() override;
    Token post(std::function<void()> work) override;
    Token postAfter(double seconds, std::function<void()> work) override;
    void cancel(Token token) override;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// Work runs only when the test calls `runDue` or `advance`, in due-time order (FIFO for equal
// times), with the clock set to each item's due time while it runs.
class ManualMainQueue final : public MainQueue {
  public:
    explicit ManualMainQueue(ManualHostClock& clock) : clock_(clock) {}
    Token post(std::function<void()> work) override;
    Token postAfter(double seconds, std::function<void()> work) override;
    void cancel(Token token) override;

    // Runs everything due at the current time, including work that due work posts for now.
    void runDue();
    // Moves the clock forward by `seconds`, running due work along the way.
    void advance(double seconds);
    std::size_t pendingCount() const { return pending_.size(); }

  private:
    struct Key {
        double due;
        Token token;
        bool operator<(const Key& other) const {
            return due < other.due || (due == other.due && token < other.token);
        }
    };
    ManualHostClock& clock_;
    Token nextToken_ = 1;
    std::map<Key, std::function<void()>> pending_;
};

}  // namespace qm
