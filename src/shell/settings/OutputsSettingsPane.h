#pragma once

#include <QWidget>

class QCheckBox;

namespace qm {

class NDIController;
class StudioSettings;
class VirtualCameraPanel;

// The virtual camera's picture and module, and Program published as NDI.
class OutputsSettingsPane : public QWidget {
    Q_OBJECT
  public:
    // The pane keeps `cameraPanel` under the camera switch.
    OutputsSettingsPane(NDIController& ndiOutput, StudioSettings& settings,
                        VirtualCameraPanel* cameraPanel, QWidget* parent = nullptr);

    QCheckBox* cameraToggle() const { return camera_; }
    VirtualCameraPanel* cameraPanel() const { return cameraPanel_; }
    QCheckBox* ndiToggle() const { return ndiToggle_; }

    void refresh();

  private:
    NDIController& ndi_;
    StudioSettings& settings_;
    QCheckBox* camera_ = nullptr;
    VirtualCameraPanel* cameraPanel_ = nullptr;
    QCheckBox* ndiToggle_ = nullptr;
};

}  // namespace qm
