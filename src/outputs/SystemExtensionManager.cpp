/*
 * Loads and removes the v4l2loopback kernel module by running modprobe through pkexec, and reports
 * progress through the status and log callbacks. `activate` succeeds at once if the device is
 * already present; otherwise `run` starts a process whose signals lead to `finished`, and a
 * successful load goes on to `waitForNode`. `deactivate` makes the sink client let go of the
 * device first, and the client resumes when the request ends, whatever its result. `processes_`
 * owns each process until a task on the main queue frees it.
 */
#include "outputs/SystemExtensionManager.h"

#include <QFileInfo>
#include <QProcess>

#include "base/Log.h"
#include "base/MainQueue.h"
#include "outputs/CameraExtension.h"
#include "outputs/VirtualCameraSinkClient.h"

namespace qm {

namespace {
// pkexec exits with this code when the user dismisses the password dialog.
constexpr int kDismissedExitCode = 126;
// Reported when pkexec could not be started. A command that ran and exited with 127 goes through
// the general failure branch in `finished` instead.
constexpr int kNotInstalledCode = 127;

std::string kindName(SystemExtensionManager::Status::Kind kind) {
    using Kind = SystemExtensionManager::Status::Kind;
    switch (kind) {
        case Kind::failed:
            return "failed";
        case Kind::unknown:
            return "unknown";
        case Kind::activating:
            return "activating";
        case Kind::needsUserApproval:
            return "needsUserApproval";
        case Kind::activated:
            return "activated";
    }
    return "unknown";
}

// The last line the command wrote, its error in modprobe's words.
std::string lastLine(QProcess& process) {
    // Standard output is placed after standard error, so the backward search finds its last
    // non-blank line first and falls back to standard error when there is none.
    const QString output = QString::fromLocal8Bit(process.readAllStandardError() + "\n" +
                                                  process.readAllStandardOutput());
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty()) return line.toStdString();
    }
    return {};
}
}  // namespace

std::string SystemExtensionManager::Status::text() const {
    if (kind == Kind::failed) return "failed(\"" + message + "\")";
    return kindName(kind);
}

SystemExtensionManager::SystemExtensionManager(std::shared_ptr<VirtualCameraBackend> backend,
                                               VirtualCameraSinkClient* client,
                                               MainQueue& mainQueue, ExtensionPrograms programs)
    : backend_(std::move(backend)),
      client_(client),
      mainQueue_(mainQueue),
      programs_(std::move(programs)) {}

SystemExtensionManager::~SystemExtensionManager() {
    for (auto& process : processes_) {
        // Disconnecting first keeps the kill from calling `finished` on a manager that is being
        // destroyed. The wait is limited to one second for each process.
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
    }
}

void SystemExtensionManager::activate() {
    setStatus({Status::Kind::activating, {}});
    // A device that is already there needs no module load, and so no password prompt.
    if (VirtualCameraSinkClient::isDevicePresent(*backend_)) {
        emitLine("Extension activation completed.");
        setStatus({Status::Kind::activated, {}});
        return;
    }
    // The label travels as a single process argument without a shell, so spaces in it need no
    // quoting. The name is converted with its explicit length and needs no terminating zero.
    run(Request::activation,
        {QStringLiteral("v4l2loopback"),
         QStringLiteral("card_label=") + QString::fromUtf8(CameraExtension::deviceName.data(),
                                                           CameraExtension::deviceName.size()),
         QStringLiteral("exclusive_caps=1")});
}

void SystemExtensionManager::deactivate() {
    // The module cannot be unloaded while the studio holds the node open.
    if (client_) client_->closeAndHold();
    // From here every outcome has to reach `resume`, or the client would stay on hold: `run` does
    // it when pkexec is missing, `finished` in the other cases.
    run(Request::deactivation, {QStringLiteral("-r"), QStringLiteral("v4l2loopback")});
}

void SystemExtensionManager::run(Request request, const QStringList& modprobeArguments) {
    if (!QFileInfo(programs_.pkexec).isExecutable()) {
        if (request == Request::deactivation && client_) client_->resume();
        fail("pkexec is not installed.", kNotInstalledCode);
        return;
    }
    // The list holds pointers, so this reference stays valid for the handlers below while other
    // requests are added or removed.
    auto& process = *processes_.emplace_back(std::make_unique<QProcess>());
    process.setProgram(programs_.pkexec);
    process.setArguments(QStringList{programs_.modprobe} + modprobeArguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // This signal means only that pkexec is running, which is when its prompt can appear. A
    // removal sets no status until it ends.
    QObject::connect(&process, &QProcess::started, &process, [this, request] {
        if (request != Request::activation) return;
        emitLine("Waiting for user approval in the administrator password prompt.");
        setStatus({Status::Kind::needsUserApproval, {}});
    });
    QObject::connect(&process, &QProcess::finished, &process,
                     [this, request, &process](int exitCode, QProcess::ExitStatus status) {
                         finished(request, process, exitCode, status == QProcess::CrashExit);
                     });
    // A process that fails to start emits no finished signal, so that case is completed here. A
    // crash is followed by the finished signal, and handling it here as well would report it
    // twice.
    QObject::connect(&process, &QProcess::errorOccurred, &process,
                     [this, request, &process](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         finished(request, process, kNotInstalledCode, false);
                     });
    process.start();
}

void SystemExtensionManager::finished(Request request, QProcess& process, int exitCode,
                                      bool crashed) {
    const bool startFailed = process.error() == QProcess::FailedToStart;
    const std::string output = startFailed ? std::string() : lastLine(process);
    // The process object is freed once its signal has returned.
    mainQueue_.post(lifetime_.guard([this, target = &process] {
        processes_.remove_if([target](const auto& p) { return p.get() == target; });
    }));
    // The client resumes before the result is examined, so a failed or dismissed removal also
    // gives the device back to it.
    if (request == Request::deactivation && client_) client_->resume();

    // The order matters: the exit code means something only once a failed start and a crash have
    // been ruled out.
    if (startFailed) {
        fail("pkexec is not installed.", kNotInstalledCode);
    } else if (crashed) {
        fail("The administrator command stopped unexpectedly.", exitCode);
    } else if (exitCode == kDismissedExitCode) {
        fail("Authorization was dismissed.", exitCode);
    } else if (exitCode != 0) {
        fail(output.empty() ? "The administrator command failed." : output, exitCode);
    } else if (request == Request::deactivation) {
        emitLine("Extension removal completed.");
        setStatus({Status::Kind::unknown, {}});
    } else {
        // The total wait divided by the poll interval gives the number of polls, with any fraction
        // cut off.
        waitForNode(static_cast<int>(kNodeWaitSeconds / kNodePollSeconds));
    }
}

// The device is checked before the counter, so 2 polls left means up to three checks, at 2, 1 and
// 0, with two waits between them. The waits are main-queue timers and do not block the thread.
void SystemExtensionManager::waitForNode(int pollsLeft) {
    if (VirtualCameraSinkClient::isDevicePresent(*backend_)) {
        emitLine("Extension activation completed.");
        setStatus({Status::Kind::activated, {}});
        return;
    }
    if (pollsLeft <= 0) {
        // modprobe succeeds without doing anything when the module is already loaded.
        const std::string message =
            "v4l2loopback is already loaded without a “Quillmarrow” device.";
        emitLine(message);
        setStatus({Status::Kind::failed, message});
        return;
    }
    mainQueue_.postAfter(kNodePollSeconds,
                         lifetime_.guard([this, pollsLeft] { waitForNode(pollsLeft - 1); }));
}

// The code goes only into the log line; the status carries the description alone.
void SystemExtensionManager::fail(const std::string& description, int code) {
    emitLine("Extension request failed: " + description + " (code " + std::to_string(code) + ")");
    setStatus({Status::Kind::failed, description});
}

void SystemExtensionManager::setStatus(const Status& status) {
    qCInfo(lcOutputs, "status: %s", status.text().c_str());
    if (onStatusChange) onStatusChange(status);
}

void SystemExtensionManager::emitLine(const std::string& line) {
    qCInfo(lcOutputs, "%s", line.c_str());
    if (onLog) onLog(line);
}

}  // namespace qm
