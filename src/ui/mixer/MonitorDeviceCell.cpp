/*
 * Stacks a monitor's device picker above a disconnected badge and fills both from one monitor row.
 */
#include "ui/mixer/MonitorDeviceCell.h"

#include <QVBoxLayout>

#include "ui/mixer/DevicePicker.h"
#include "ui/mixer/DisconnectedBadge.h"

namespace qm {

MonitorDeviceCell::MonitorDeviceCell(QWidget* parent)
    : QWidget(parent), picker_(new MonitorDevicePicker(this)), badge_(new DisconnectedBadge(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(picker_);
    layout->addWidget(badge_, 0, Qt::AlignHCenter);
    // A hidden widget takes no room in the layout, so the picker stands alone until showRow()
    // reports a disconnected device.
    badge_->hide();
}

void MonitorDeviceCell::showRow(const std::vector<AudioOutputDevice>& devices,
                                const MonitorInfo& row) {
    // Refills the picker unconditionally; MonitorColumn::refresh() skips the call while the
    // picker's list is open.
    picker_->showChoice(devices, row.deviceUID);
    badge_->setVisible(!row.connected);
}

}  // namespace qm
