#pragma once

#include <QDBusConnection>
#include <QObject>

#include "platform/power/SleepWakeMonitor.h"

namespace qm {

// The login manager's `PrepareForSleep(false)`, sent when the machine has woken. Listens on
// the given bus (the system bus in the studio); the handler runs on the thread that made the
// monitor, through its event loop. Without a bus or login manager it never fires.
class LogindSleepWakeMonitor final : public QObject, public SleepWakeMonitor {
    Q_OBJECT
  public:
    explicit LogindSleepWakeMonitor(QDBusConnection bus = QDBusConnection::systemBus());
    void setWakeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    // Whether the subscription reached the bus.
    bool isListening() const { return listening_; }

  private slots:
    void prepareForSleep(bool sleeping);

  private:
    QDBusConnection bus_;
    bool listening_ = false;
    std::function<void()> handler_;
};

}  // namespace qm
