#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "base/HostClock.h"
#include "base/MainQueue.h"

namespace qm {

// A repeating timer on the injected main queue: one tick every `interval` seconds of the injected
// clock, the first at once or one interval after start, on a fixed schedule (a late tick does not
// shift the later ones; ticks missed altogether are skipped). start and stop may be called from any
// thread; ticks run on the main thread. Destroying the timer stops it; the owner is destroyed on
// the main thread, so no tick runs after that.
class MainQueueTimer {
  public:
    enum class FirstTick { now, afterInterval };

    MainQueueTimer(MainQueue& queue, const HostClock& clock) : queue_(queue), clock_(clock) {}
    ~MainQueueTimer();
    MainQueueTimer(const MainQueueTimer&) = delete;
    MainQueueTimer& operator=(const MainQueueTimer&) = delete;

    // Replaces a running schedule.
    void start(double interval, std::function<void()> tick, FirstTick first = FirstTick::now);
    void stop();
    bool isActive() const;

  private:
    struct State {
        std::mutex lock;
        bool active = false;           // guarded by lock
        std::uint64_t generation = 0;  // guarded by lock
        MainQueue::Token token = 0;    // guarded by lock
        double interval = 0;           // guarded by lock
        double due = 0;                // guarded by lock
        std::function<void()> tick;    // guarded by lock
    };
    static void schedule(MainQueue& queue, const HostClock& clock,
                         const std::shared_ptr<State>& state, std::uint64_t generation);

    MainQueue& queue_;
    const HostClock& clock_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace qm
