#pragma once

#include <QObject>
#include <functional>

namespace qm {

// Turns a burst of model change signals into one rebuild of a view per event-loop turn. Owned by
// the view (its parent), so a pending rebuild dies with it.
class CoalescedRefresh : public QObject {
    Q_OBJECT
  public:
    CoalescedRefresh(QObject* view, std::function<void()> rebuild);

    // Asks for a rebuild at the next turn of the event loop; more asks before then add nothing.
    void request();

    template <class Sender, class Signal>
    void watch(const Sender* sender, Signal signal) {
        connect(sender, signal, this, &CoalescedRefresh::request);
    }

  private:
    std::function<void()> rebuild_;
    bool pending_ = false;
};

}  // namespace qm
