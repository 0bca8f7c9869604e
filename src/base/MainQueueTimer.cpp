#include "base/MainQueueTimer.h"

#include <algorithm>

namespace qm {

MainQueueTimer::~MainQueueTimer() { stop(); }

void MainQueueTimer::start(double interval, std::function<void()> tick) {
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(state_->lock);
        if (state_->active) queue_.cancel(state_->token);
        state_->active = true;
        generation = ++state_->generation;
        state_->interval = interval;
        state_->due = clock_.now();
        state_->tick = std::move(tick);
    }
    schedule(queue_, clock_, state_, generation);
}

void MainQueueTimer::stop() {
    std::lock_guard guard(state_->lock);
    if (!state_->active) return;
    state_->active = false;
    ++state_->generation;
    queue_.cancel(state_->token);
    state_->tick = nullptr;
}

bool MainQueueTimer::isActive() const {
    std::lock_guard guard(state_->lock);
    return state_->active;
}

void MainQueueTimer::schedule(MainQueue& queue, const HostClock& clock,
                              const std::shared_ptr<State>& state, std::uint64_t generation) {
    std::lock_guard guard(state->lock);
    if (!state->active || state->generation != generation) return;
    const double delay = std::max(0.0, state->due - clock.now());
    state->token = queue.postAfter(delay, [&queue, &clock, state, generation] {
        std::function<void()> tick;
        {
            std::lock_guard guard(state->lock);
            if (!state->active || state->generation != generation) return;
            tick = state->tick;
            state->due = std::max(state->due + state->interval, clock.now());
        }
        schedule(queue, clock, state, generation);
        tick();
    });
}

}  // namespace qm
