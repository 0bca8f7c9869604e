/*
 * Fills a combo box of output devices from published state and hands the operator's choice to a
 * callback. Entry 0 stands for no device and entry i + 1 for devices_[i], the numbering that the
 * index functions used by both showChoice methods return. Each showChoice sets the list before the
 * current entry, because the index counts positions in the new list.
 */
#include "ui/mixer/DevicePicker.h"

#include <QSignalBlocker>

#include "ui/kit/PlainText.h"
#include "ui/kit/TextStyles.h"
#include "ui/mixer/DevicePickerRules.h"

namespace qm {

DevicePicker::DevicePicker(const QString& noneText, QWidget* parent) : QComboBox(parent) {
    setMaximumWidth(170);
    // Long device names give way in a narrow window.
    setMinimumWidth(90);
    setFont(textFont(TextStyle::caption2));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addItem(noneText);
    // activated comes from the operator's own choice, even of the entry already shown, so onChosen
    // can be called twice with the same device.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!onChosen || index < 0) return;
        if (index == 0) {
            onChosen(std::nullopt);
        } else if (std::size_t(index - 1) < devices_.size()) {
            onChosen(devices_[std::size_t(index - 1)]);
        }
    });
}

void DevicePicker::setDevices(const std::vector<AudioOutputDevice>& devices) {
    if (listed_ && devices == devices_) return;
    listed_ = true;
    // Removing the current entry moves the current index; the blocker keeps that from being
    // signalled as a change.
    const QSignalBlocker blocker(this);
    devices_ = devices;
    while (count() > 1) removeItem(count() - 1);
    for (const auto& device : devices_) addItem(QString::fromStdString(device.name));
}

void DevicePicker::setCurrentEntry(int index) {
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
}

ProgramOutputPicker::ProgramOutputPicker(QWidget* parent)
    : DevicePicker(tr("No on-air output"), parent) {}

void ProgramOutputPicker::showChoice(const std::vector<AudioOutputDevice>& devices,
                                     const std::optional<AudioOutputDevice>& output) {
    setDevices(devices);
    setCurrentEntry(programPickerIndex(devices, output));
}

MonitorDevicePicker::MonitorDevicePicker(QWidget* parent) : DevicePicker(tr("No output"), parent) {}

void MonitorDevicePicker::showChoice(const std::vector<AudioOutputDevice>& devices,
                                     const std::optional<std::string>& deviceUID) {
    setDevices(devices);
    setCurrentEntry(monitorPickerIndex(devices, deviceUID));
}

}  // namespace qm
