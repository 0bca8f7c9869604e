#pragma once

#include <QWidget>

class QCheckBox;

namespace qm {

class AppModel;
class VirtualCameraPanel;

// The virtual camera's picture and module, and Program published as NDI.
class OutputsSettingsPane : public QWidget {
    Q_OBJECT
  public:
    explicit OutputsSettingsPane(AppModel& model, QWidget* parent = nullptr);

    QCheckBox* cameraToggle() const { return camera_; }
    VirtualCameraPanel* cameraPanel() const { return cameraPanel_; }
    QCheckBox* ndiToggle() const { return ndi_; }

    void refresh();

  private:
    AppModel& model_;
    QCheckBox* camera_ = nullptr;
    VirtualCameraPanel* cameraPanel_ = nullptr;
    QCheckBox* ndi_ = nullptr;
};

}  // namespace qm
