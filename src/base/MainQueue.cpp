/*
 * Defers work either through Qt's event loop or in a sorted map drained by hand against a settable
 * clock. In the Qt queue, a token's presence in the live set decides whether its work runs: the
 * firing callable and `cancel` both go through `take`, and only the first to remove the token
 * succeeds. Callables hold the state weakly, so work still waiting when the queue is destroyed
 * does nothing.
 */
#include "base/MainQueue.h"

#include <QObject>
#include <QTimer>
#include <cmath>
#include <mutex>
#include <unordered_set>

namespace qm {

struct QtMainQueue::State {
    QObject context;  // lives on the main thread; work is delivered in its thread
    std::mutex lock;
    std::unordered_set<Token> live;  // guarded by lock: posted, not yet run or cancelled
    Token next = 1;                  // guarded by lock

    bool take(Token token) {
        std::lock_guard guard(lock);
        return live.erase(token) == 1;
    }
};

QtMainQueue::QtMainQueue() : state_(std::make_shared<State>()) {}

QtMainQueue::~QtMainQueue() = default;

MainQueue::Token QtMainQueue::post(std::function<void()> work) {
    return postAfter(0, std::move(work));
}

MainQueue::Token QtMainQueue::postAfter(double seconds, std::function<void()> work) {
    Token token;
    {
        std::lock_guard guard(state_->lock);
        token = state_->next++;
        state_->live.insert(token);
    }
    std::weak_ptr<State> weak = state_;
    // Rounded up so that the delay is not cut short: 0.0101 s becomes 11 ms.
    const int ms = seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds * 1000.0));
    auto fire = [weak, token, work = std::move(work)] {
        auto state = weak.lock();
        if (state && state->take(token)) work();
    };
    // Timers must start on the thread that owns them, so hop to the main thread first.
    QMetaObject::invokeMethod(
        &state_->context,
        [context = &state_->context, ms, fire = std::move(fire)]() mutable {
            if (ms == 0) {
                fire();
            } else {
                QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(fire));
            }
        },
        Qt::QueuedConnection);
    return token;
}

void QtMainQueue::cancel(Token token) { state_->take(token); }

MainQueue::Token ManualMainQueue::post(std::function<void()> work) {
    return postAfter(0, std::move(work));
}

MainQueue::Token ManualMainQueue::postAfter(double seconds, std::function<void()> work) {
    const Token token = nextToken_++;
    // A negative delay counts as due now, and the rising token keeps items with equal due times
    // apart and in posting order.
    pending_.emplace(Key{clock_.now() + std::max(0.0, seconds), token}, std::move(work));
    return token;
}

void ManualMainQueue::cancel(Token token) {
    std::erase_if(pending_, [token](const auto& entry) { return entry.first.token == token; });
}

void ManualMainQueue::runDue() {
    while (!pending_.empty() && pending_.begin()->first.due <= clock_.now()) {
        // Taken out of the map before it runs, because the work may itself post or cancel.
        auto work = std::move(pending_.begin()->second);
        pending_.erase(pending_.begin());
        work();
    }
}

void ManualMainQueue::advance(double seconds) {
    const double target = clock_.now() + seconds;
    while (!pending_.empty() && pending_.begin()->first.due <= target) {
        // From 0, `advance(5)` with items due at 1 and 3 runs them at 1 and 3, then ends at 5. An
        // overdue item does not turn the clock back.
        clock_.set(std::max(clock_.now(), pending_.begin()->first.due));
        runDue();
    }
    clock_.set(target);
    runDue();
}

}  // namespace qm
