/*
 * Runs a private D-Bus session bus, optionally a keyring daemon on it, and secret-tool against
 * both. The constructor starts the bus, reads its address from the daemon's output, prepares
 * environment_ for the child programs and points this process at the bus before connecting. bus_
 * stays null when one of the bus steps fails, and startKeyring then returns false at once. The
 * destructor lets go of the connection first, then ends the keyring and last the bus it talks
 * through.
 */
#include "SecretServiceDaemon.h"

#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace qm::test {

namespace {

constexpr int kStartMilliseconds = 10000;

// Asks the process to end and kills it if it has not done so within five seconds. A process that
// was never started returns at once, so the destructor can call this for both daemons.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A session bus that only lets its clients talk and own names.
std::string busConfiguration(const std::string& socket) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
           socket + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

}  // namespace

SecretServiceDaemon::SecretServiceDaemon() {
    // The folders must exist before the bus starts, since its socket lies in "runtime". That one
    // is limited to its owner, as the XDG rules demand of XDG_RUNTIME_DIR.
    for (const char* folder : {"home", "data", "config", "runtime"})
        std::filesystem::create_directory(dir_ / folder);
    ::chmod((dir_ / "runtime").c_str(), 0700);
    writeFile(dir_ / "bus.conf", busConfiguration((dir_ / "runtime" / "bus").string()));

    // "--nofork" keeps the bus a direct child that `stop` can end. "--print-address=1" writes the
    // address to standard output, where the first line is awaited and read below.
    busDaemon_.start("dbus-daemon",
                     {"--config-file=" + QString::fromStdString((dir_ / "bus.conf").string()),
                      "--nofork", "--print-address=1"});
    if (!busDaemon_.waitForStarted(kStartMilliseconds) ||
        !busDaemon_.waitForReadyRead(kStartMilliseconds))
        return;
    const QByteArray address = busDaemon_.readLine().trimmed();
    if (address.isEmpty()) return;

    // Child programs get their own copy of the environment, with home and XDG folders inside dir_,
    // so the keyring's files stay out of the user's. This process changes only its bus address.
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address));
    environment_.insert("HOME", QString::fromStdString((dir_ / "home").string()));
    environment_.insert("XDG_DATA_HOME", QString::fromStdString((dir_ / "data").string()));
    environment_.insert("XDG_CONFIG_HOME", QString::fromStdString((dir_ / "config").string()));
    environment_.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir_ / "runtime").string()));

    // Saved before the variable is overwritten. The flag tells an unset variable from an empty
    // one, which qgetenv alone does not.
    hadAddress_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    previousAddress_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Must come before the connection is made, because GLib takes the session bus address from the
    // environment.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // The bus goes before this process does; its end must not end the process.
    if (bus_) g_dbus_connection_set_exit_on_close(bus_, FALSE);
}

bool SecretServiceDaemon::startKeyring() {
    if (!bus_) return false;
    keyring_.setProcessEnvironment(environment_);
    keyring_.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    if (!keyring_.waitForStarted(kStartMilliseconds)) return false;
    // An empty password leaves no login collection to store in.
    keyring_.write("test-keyring-password");
    keyring_.waitForBytesWritten(kStartMilliseconds);
    // The daemon reads the password up to the end of its input, so it needs the channel closed to
    // go on.
    keyring_.closeWriteChannel();
    // A started process has not yet claimed its name on the bus, so the name is polled, for about
    // 15 seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (keyring_.state() == QProcess::NotRunning) return false;
        if (secretServiceIsOnTheBus()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Asks the bus itself whether the name has an owner, so the keyring need not answer yet. A failed
// call, or one without a reply in two seconds, counts as no. Needs a non-null bus_, which
// startKeyring checks.
bool SecretServiceDaemon::secretServiceIsOnTheBus() const {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

// exitCode stays -1 when the tool does not start, does not finish in time or crashes. Output is
// collected in the last case but left empty in the first two.
SecretServiceDaemon::Result SecretServiceDaemon::secretTool(const QStringList& arguments,
                                                            const std::string& input) const {
    QProcess tool;
    tool.setProcessEnvironment(environment_);
    tool.start("secret-tool", arguments);
    Result result;
    if (!tool.waitForStarted(kStartMilliseconds)) return result;
    tool.write(input.data(), qint64(input.size()));
    if (!input.empty()) tool.waitForBytesWritten(kStartMilliseconds);
    // Closed even without input, so that a tool reading its stdin sees the end instead of waiting
    // until the time-out.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(kStartMilliseconds)) {
        stop(tool);
        return result;
    }
    result.output = tool.readAllStandardOutput().toStdString();
    result.errorOutput = tool.readAllStandardError().toStdString();
    // The exit code means something only after a normal exit, so a crash keeps the -1.
    if (tool.exitStatus() == QProcess::NormalExit) result.exitCode = tool.exitCode();
    return result;
}

SecretServiceDaemon::~SecretServiceDaemon() {
    if (bus_) {
        // libsecret keeps a shared service object tied to this bus. It is dropped before the
        // connection closes, so that later use in this process connects afresh.
        secret_service_disconnect();
        g_dbus_connection_close_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
    }
    stop(keyring_);
    stop(busDaemon_);
    if (hadAddress_) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_);
    } else {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

}  // namespace qm::test
