/*
 * Postpones work on the main queue by cancelling the posted task at each trigger and posting a new
 * one.
 */
#include "app/MainQueueTimers.h"

namespace qm {

Debouncer::Debouncer(MainQueue& mainQueue, double delay, std::function<void()> work)
    : mainQueue_(mainQueue), delay_(delay), work_(std::move(work)) {}

Debouncer::~Debouncer() {
    if (pending_) mainQueue_.cancel(*pending_);
}

void Debouncer::trigger() {
    if (pending_) mainQueue_.cancel(*pending_);
    pending_ = mainQueue_.postAfter(delay_, [this] {
        // Cleared first, so the work may itself trigger another run.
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
