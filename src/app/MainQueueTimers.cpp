#include "app/MainQueueTimers.h"

namespace qm {

RepeatingTimer::RepeatingTimer(MainQueue& mainQueue, double interval, std::function<void()> work)
    : mainQueue_(mainQueue), interval_(interval), work_(std::move(work)) {}

RepeatingTimer::~RepeatingTimer() {
    if (pending_) mainQueue_.cancel(*pending_);
}

void RepeatingTimer::start() {
    if (!pending_) schedule();
}

void RepeatingTimer::schedule() {
    pending_ = mainQueue_.postAfter(interval_, [this] {
        schedule();
        work_();
    });
}

Debouncer::Debouncer(MainQueue& mainQueue, double delay, std::function<void()> work)
    : mainQueue_(mainQueue), delay_(delay), work_(std::move(work)) {}

Debouncer::~Debouncer() {
    if (pending_) mainQueue_.cancel(*pending_);
}

void Debouncer::trigger() {
    if (pending_) mainQueue_.cancel(*pending_);
    pending_ = mainQueue_.postAfter(delay_, [this] {
        pending_.reset();
        work_();
    });
}

void Debouncer::flush() {
    if (!pending_) return;
    mainQueue_.cancel(*pending_);
    pending_.reset();
    work_();
}

}  // namespace qm
