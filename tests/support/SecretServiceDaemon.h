#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <string>

#include "TempDir.h"

typedef struct _GDBusConnection GDBusConnection;

namespace qm::test {

// A private Secret Service for one test process. The constructor starts a session bus of its
// own (no service activation, so nothing appears on it unasked) and points this process at it;
// `startKeyring` adds a gnome-keyring daemon with its own home, data and runtime folders, its
// login keyring unlocked with a password on stdin. Everything stops in the destructor. One at a
// time per process.
class SecretServiceDaemon {
  public:
    SecretServiceDaemon();
    ~SecretServiceDaemon();
    SecretServiceDaemon(const SecretServiceDaemon&) = delete;
    SecretServiceDaemon& operator=(const SecretServiceDaemon&) = delete;

    bool busRunning() const { return bus_ != nullptr; }
    // Waits (bounded) until the keyring owns the Secret Service name; returns whether it does.
    bool startKeyring();

    struct Result {
        int exitCode = -1;  // -1 when it did not run or end in time
        std::string output;
        std::string errorOutput;  // where `search` lists the attributes
    };
    // Runs `secret-tool` against this service with `input` on its stdin.
    Result secretTool(const QStringList& arguments, const std::string& input = {}) const;

  private:
    bool secretServiceIsOnTheBus() const;

    TempDir dir_;
    QProcessEnvironment environment_;
    QProcess busDaemon_;
    QProcess keyring_;
    GDBusConnection* bus_ = nullptr;  // this process's session connection
    QByteArray previousAddress_;
    bool hadAddress_ = false;
};

}  // namespace qm::test
