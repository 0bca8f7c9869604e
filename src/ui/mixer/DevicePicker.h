#pragma once

#include <QComboBox>
#include <functional>
#include <optional>
#include <vector>

#include "platform/audio/AudioOutputDevice.h"

namespace qm {

// A chooser of an output device: the "no device" entry first, then the devices by name. The list
// and the current entry are set from published state without a write back; only the operator's
// choice calls `onChosen`. At most 170 points wide, caption 2 font.
class DevicePicker : public QComboBox {
    Q_OBJECT
  public:
    DevicePicker(const QString& noneText, QWidget* parent = nullptr);

    // Rebuilds the entries only when the list differs from the one shown.
    void setDevices(const std::vector<AudioOutputDevice>& devices);
    // -1 marks no entry (see DevicePickerRules).
    void setCurrentEntry(int index);
    const std::vector<AudioOutputDevice>& devices() const { return devices_; }

    std::function<void(std::optional<AudioOutputDevice>)> onChosen;

  private:
    std::vector<AudioOutputDevice> devices_;
    bool listed_ = false;
};

// The program's on-air device: "No on-air output" first.
class ProgramOutputPicker : public DevicePicker {
    Q_OBJECT
  public:
    explicit ProgramOutputPicker(QWidget* parent = nullptr);
    void showChoice(const std::vector<AudioOutputDevice>& devices,
                    const std::optional<AudioOutputDevice>& output);
};

// One monitor's device: "No output" first.
class MonitorDevicePicker : public DevicePicker {
    Q_OBJECT
  public:
    explicit MonitorDevicePicker(QWidget* parent = nullptr);
    void showChoice(const std::vector<AudioOutputDevice>& devices,
                    const std::optional<std::string>& deviceUID);
};

}  // namespace qm
