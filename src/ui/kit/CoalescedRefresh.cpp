/*
 * A flag drops further requests until the queued rebuild starts.
 */
#include "ui/kit/CoalescedRefresh.h"

namespace qm {

CoalescedRefresh::CoalescedRefresh(QObject* view, std::function<void()> rebuild)
    : QObject(view), rebuild_(std::move(rebuild)) {}

void CoalescedRefresh::request() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so a request made during rebuild_ queues another.
            pending_ = false;
            rebuild_();
        },
        Qt::QueuedConnection);
}

}  // namespace qm
