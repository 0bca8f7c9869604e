#pragma once

#include <QObject>
#include <memory>

namespace qm {

class HostClock;
class MainQueue;
class MainQueueTimer;

// Announces `fired` every `interval` seconds through the main queue, for views that show values
// nobody publishes. Stops when it goes. Main thread only.
class PeriodicRefresher : public QObject {
    Q_OBJECT
  public:
    PeriodicRefresher(MainQueue& mainQueue, const HostClock& clock, double interval,
                      QObject* parent = nullptr);
    ~PeriodicRefresher() override;

  signals:
    void fired();

  private:
    std::unique_ptr<MainQueueTimer> timer_;
};

}  // namespace qm
