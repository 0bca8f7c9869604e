#pragma once

#include <QWidget>
#include <vector>

#include "audio/MonitorBus.h"

namespace qm {

class DevicePicker;
class DisconnectedBadge;
class MonitorDevicePicker;

// A monitor's device picker, followed by the disconnected badge while its device is offline.
class MonitorDeviceCell : public QWidget {
    Q_OBJECT
  public:
    explicit MonitorDeviceCell(QWidget* parent = nullptr);

    void showRow(const std::vector<AudioOutputDevice>& devices, const MonitorInfo& row);
    MonitorDevicePicker& picker() const { return *picker_; }
    DisconnectedBadge& badge() const { return *badge_; }

  private:
    MonitorDevicePicker* picker_;
    DisconnectedBadge* badge_;
};

}  // namespace qm
