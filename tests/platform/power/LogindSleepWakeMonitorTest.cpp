/*
 * Checks the sleep monitor against a message bus started just for the test, so no real login
 * manager is involved. Three connections share that bus: one for the monitor, one that owns the
 * login manager's service name and one that doesn't. Both senders emit the same signal, and the
 * handler's count shows which ones got through. A second test gives the monitor a connection that
 * failed.
 */
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QProcess>

#include "ChildProcess.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "platform/power/LogindSleepWakeMonitor.h"

namespace qm {
namespace {

// A private message bus in a temporary folder, stopped at the end.
class PrivateBus {
  public:
    PrivateBus() {
        const QString address = QString::fromStdString("unix:path=" + (dir_ / "bus").string());
        daemon_.start("dbus-daemon",
                      {"--session", "--nofork", "--print-address=1", "--address=" + address});
        // The daemon prints its address as a line on standard output. If it doesn't start or
        // prints nothing in time, address_ stays empty and isRunning() reports false.
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.terminate();
        // Asks first and kills after 5 s; the last wait lets the process end before QProcess is
        // destroyed.
        if (!daemon_.waitForFinished(5000)) daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    // A new connection to the bus under its own name.
    QDBusConnection connect(const QString& name) const {
        return QDBusConnection::connectToBus(address_, name);
    }
    bool isRunning() const { return !address_.isEmpty(); }

  private:
    // Declared first so that it is destroyed last, after the daemon using the socket in it.
    test::TempDir dir_;
    QProcess daemon_;
    QString address_;
};

void sendPrepareForSleep(QDBusConnection& bus, bool sleeping) {
    auto signal = QDBusMessage::createSignal("/org/freedesktop/login1",
                                             "org.freedesktop.login1.Manager", "PrepareForSleep");
    signal << sleeping;
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(bus.send(signal));
}

TEST(LogindSleepWakeMonitor, OnlyTheLoginManagersWakeSignalRunsTheHandler) {
    if (!test::isInstalled("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
    test::ensureCoreApplication();
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    auto studio = bus.connect("studio");
    auto login = bus.connect("login");
    auto other = bus.connect("other");
    ASSERT_TRUE(studio.isConnected() && login.isConnected() && other.isConnected());
    // Owning this name is what sets login apart from other on the bus.
    ASSERT_TRUE(login.registerService("org.freedesktop.login1"));

    int wakes = 0;
    {
        LogindSleepWakeMonitor monitor(studio);
        ASSERT_TRUE(monitor.isListening());
        monitor.setWakeHandler([&] { ++wakes; });
        // Another client may send the same signal; it is not the login manager.
        sendPrepareForSleep(other, false);
        // True announces the coming sleep and false the wake, so of these two signals just the
        // second may count.
        sendPrepareForSleep(login, true);
        sendPrepareForSleep(login, false);
        EXPECT_TRUE(test::processEventsUntil([&] { return wakes > 0; }, 5));
        // The wait above ends at the first wake; this extra time lets a wrong second one arrive
        // before the count is checked.
        test::processEventsFor(0.3);
        EXPECT_EQ(wakes, 1);
    }
    for (const char* name : {"studio", "login", "other"}) QDBusConnection::disconnectFromBus(name);
}

TEST(LogindSleepWakeMonitor, WithoutABusItNeverFires) {
    test::ensureCoreApplication();
    LogindSleepWakeMonitor monitor(QDBusConnection::connectToBus("unix:path=/nonexistent", "none"));
    EXPECT_FALSE(monitor.isListening());
    QDBusConnection::disconnectFromBus("none");
}

}  // namespace
}  // namespace qm
