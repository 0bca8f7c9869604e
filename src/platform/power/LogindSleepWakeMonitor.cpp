#include "platform/power/LogindSleepWakeMonitor.h"

namespace qm {

LogindSleepWakeMonitor::LogindSleepWakeMonitor(QDBusConnection bus) : bus_(std::move(bus)) {
    // Only the login manager's own name may send it: any client can emit a signal of that name.
    listening_ =
        bus_.isConnected() && bus_.connect("org.freedesktop.login1", "/org/freedesktop/login1",
                                           "org.freedesktop.login1.Manager", "PrepareForSleep",
                                           this, SLOT(prepareForSleep(bool)));
}

void LogindSleepWakeMonitor::prepareForSleep(bool sleeping) {
    if (!sleeping && handler_) handler_();
}

}  // namespace qm
