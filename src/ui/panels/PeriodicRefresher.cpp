/*
 * Turns ticks of a main queue timer into a Qt signal, the first after one full interval.
 */
#include "ui/panels/PeriodicRefresher.h"

#include "base/MainQueueTimer.h"

namespace qm {

PeriodicRefresher::PeriodicRefresher(MainQueue& mainQueue, const HostClock& clock, double interval,
                                     QObject* parent)
    : QObject(parent), timer_(std::make_unique<MainQueueTimer>(mainQueue, clock)) {
    timer_->start(
        interval, [this] { emit fired(); }, MainQueueTimer::FirstTick::afterInterval);
}

// Defined here because destroying the unique_ptr needs the complete MainQueueTimer type.
PeriodicRefresher::~PeriodicRefresher() = default;

}  // namespace qm
