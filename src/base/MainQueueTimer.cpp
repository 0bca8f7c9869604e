/*
 * Builds a repeating tick out of one-shot posts, each of which posts its successor and then calls
 * the tick. The posted callables share the state with the timer, and a generation number raised by
 * each start, and by stopping an active timer, tells an outdated callable to return. The tick is
 * copied under the lock but called outside it, so it may call `start` or `stop` itself.
 */
#include "base/MainQueueTimer.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {
// The first time on the schedule after `now`: a tick that was late keeps the later ones in phase.
double nextDue(double due, double interval, double now) {
    due += interval;
    // With due 10, interval 2 and now 15, due is first 12, then gains (1 + 1) * 2 and lands on 16.
    if (due <= now && interval > 0) due += (std::floor((now - due) / interval) + 1) * interval;
    return std::max(due, now);
}
}  // namespace

MainQueueTimer::~MainQueueTimer() { stop(); }

void MainQueueTimer::start(double interval, std::function<void()> tick, FirstTick first) {
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(state_->lock);
        if (state_->active) queue_.cancel(state_->token);
        state_->active = true;
        generation = ++state_->generation;
        state_->interval = interval;
        state_->due = clock_.now() + (first == FirstTick::afterInterval ? interval : 0.0);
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
            // Catches a stop or restart that came after the queue had already begun this callable,
            // too late for `cancel`.
            if (!state->active || state->generation != generation) return;
            tick = state->tick;
            state->due = nextDue(state->due, state->interval, clock.now());
        }
        // Posted before the tick runs, so that a tick calling `stop` cancels this post.
        schedule(queue, clock, state, generation);
        tick();
    });
}

}  // namespace qm
