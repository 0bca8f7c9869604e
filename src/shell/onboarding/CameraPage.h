#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "outputs/SystemExtensionManager.h"
#include "shell/onboarding/StatusChip.h"

class QLabel;
class QPushButton;

namespace qm {

class DeviceCatalog;

// The virtual camera step: its installation state as a chip, Install while it is not installed,
// and the note of what to expect. Coming on screen, an installed camera is recognised.
class CameraPage : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kStandardNote =
        "The camera is a kernel module (v4l2loopback), so expect one administrator password "
        "prompt. You can skip it now and install later from Settings → Outputs.";
    static constexpr const char* kApprovalNote =
        "Linux asks for an administrator password once to load the camera module: enter it in "
        "the prompt that opened. The status updates by itself.";
    static constexpr const char* kRequestLine = "Requesting system extension activation…";

    // What the page shows for one status.
    struct Look {
        StatusChip::Kind chipKind;
        QString chipText;
        bool install;  // the Install button shows
        bool approvalNote;
    };
    static Look lookOf(const SystemExtensionManager::Status& status);

    // `manager` may be null when the studio has no virtual camera; Install then only logs.
    CameraPage(DeviceCatalog& devices, SystemExtensionManager* manager,
               std::function<void(const std::string&)> log, QWidget* parent = nullptr);

    StatusChip* chip() const { return chip_; }
    QPushButton* installButton() const { return install_; }
    QLabel* note() const { return note_; }

    void refresh();

  private:
    void install();

    DeviceCatalog& devices_;
    SystemExtensionManager* manager_;
    std::function<void(const std::string&)> log_;
    StatusChip* chip_;
    QPushButton* install_;
    QLabel* note_;
};

}  // namespace qm
