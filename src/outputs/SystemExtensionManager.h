#pragma once

#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "base/Lifetime.h"

class QProcess;

namespace qm {

class MainQueue;
class VirtualCameraBackend;
class VirtualCameraSinkClient;

// The programs the camera manager runs, both by absolute path; tests put a stand-in in place of
// pkexec.
struct ExtensionPrograms {
    QString pkexec = QStringLiteral("/usr/bin/pkexec");
    QString modprobe = QStringLiteral("/usr/sbin/modprobe");
};

// Installs and removes the virtual camera: loads the loopback module with the camera's card label
// (and unloads it) through the administrator prompt of pkexec, and reports a status and progress
// lines for the operator's message log.
//
// Threads: main thread only (process signals and the presence polls arrive there).
class SystemExtensionManager {
  public:
    struct Status {
        enum class Kind { failed, unknown, activating, needsUserApproval, activated };
        Kind kind = Kind::unknown;
        std::string message;  // for failed

        bool operator==(const Status&) const = default;
        // The case name; for failed with the message: failed("…").
        std::string text() const;
    };

    static constexpr double kNodeWaitSeconds = 2.0;
    static constexpr double kNodePollSeconds = 0.1;

    // `client` (may be null) closes its node before the module is unloaded.
    SystemExtensionManager(std::shared_ptr<VirtualCameraBackend> backend,
                           VirtualCameraSinkClient* client, MainQueue& mainQueue,
                           ExtensionPrograms programs = {});
    ~SystemExtensionManager();
    SystemExtensionManager(const SystemExtensionManager&) = delete;
    SystemExtensionManager& operator=(const SystemExtensionManager&) = delete;

    std::function<void(const Status&)> onStatusChange;
    std::function<void(const std::string&)> onLog;

    void activate();
    void deactivate();

  private:
    enum class Request { activation, deactivation };

    void run(Request request, const QStringList& modprobeArguments);
    void finished(Request request, QProcess& process, int exitCode, bool crashed);
    void waitForNode(int pollsLeft);
    void fail(const std::string& description, int code);
    void setStatus(const Status& status);
    void emitLine(const std::string& line);

    std::shared_ptr<VirtualCameraBackend> backend_;
    VirtualCameraSinkClient* client_;
    MainQueue& mainQueue_;
    ExtensionPrograms programs_;
    std::list<std::unique_ptr<QProcess>> processes_;  // requests still running
    Lifetime lifetime_;
};

}  // namespace qm
