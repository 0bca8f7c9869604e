#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "outputs/SystemExtensionManager.h"
#include "ui/kit/Theme.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qm {

class DeviceCatalog;
class MessageLog;
class StatusDot;

// The dot and text of the camera module's status.
struct ExtensionStatusFace {
    ThemeColor dot;
    QString text;
    bool operator==(const ExtensionStatusFace&) const = default;
};
ExtensionStatusFace extensionStatusFace(const SystemExtensionManager::Status& status);

// The virtual camera's module: its status, "Install / Update" and "Uninstall", the restart
// reminder once an install was asked for, and the model's log under a disclosure.
class VirtualCameraPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kLogHeight = 120;
    static constexpr const char* kReminder =
        "Restart needed. After installing or updating the extension, <b>restart the apps that "
        "use cameras</b> — the camera module can't be swapped while an app is using it, so the "
        "camera won't appear in those apps until they restart. (OBS and Elgato work the same "
        "way.)";

    // Without an extension manager the buttons only log.
    VirtualCameraPanel(DeviceCatalog& devices, SystemExtensionManager* extensionManager,
                       MessageLog& messageLog, QWidget* parent = nullptr);

    StatusDot* statusDot() const { return dot_; }
    QLabel* statusText() const { return status_; }
    QPushButton* installButton() const { return install_; }
    QPushButton* uninstallButton() const { return uninstall_; }
    QWidget* reminder() const { return reminder_; }
    QToolButton* logToggle() const { return logToggle_; }
    QScrollArea* logBox() const { return logBox_; }
    QStringList logLines() const;

  private:
    void install();
    void uninstall();
    void refreshStatus();
    void refreshLog();

    DeviceCatalog& devices_;
    SystemExtensionManager* extensionManager_;
    MessageLog& log_;
    StatusDot* dot_;
    QLabel* status_;
    QPushButton* install_;
    QPushButton* uninstall_;
    QWidget* reminder_;
    QToolButton* logToggle_;
    QScrollArea* logBox_;
    QVBoxLayout* logLines_;
};

}  // namespace qm
