#include "ui/panels/PeriodicRefresher.h"

#include "app/MainQueueTimers.h"

namespace qm {

PeriodicRefresher::PeriodicRefresher(MainQueue& mainQueue, double interval, QObject* parent)
    : QObject(parent),
      timer_(std::make_unique<RepeatingTimer>(mainQueue, interval, [this] { emit fired(); })) {
    timer_->start();
}

PeriodicRefresher::~PeriodicRefresher() = default;

}  // namespace qm
