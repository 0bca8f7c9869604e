/*
 * Builds two sections, one for the virtual camera and one for NDI, and keeps both switches in step
 * with their models. The camera switch writes its new state to the settings, while the NDI switch
 * asks its controller to toggle. Change signals from either model lead to refresh(), which reads
 * both states back into the boxes.
 */
#include "shell/settings/OutputsSettingsPane.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/NDIController.h"
#include "app/StudioSettings.h"
#include "shell/settings/SettingsSection.h"
#include "ui/kit/HelpText.h"
#include "ui/main/VirtualCameraPanel.h"

namespace qm {

OutputsSettingsPane::OutputsSettingsPane(NDIController& ndiOutput, StudioSettings& settings,
                                         VirtualCameraPanel* cameraPanel, QWidget* parent)
    : QWidget(parent), ndi_(ndiOutput), settings_(settings), cameraPanel_(cameraPanel) {
    QVBoxLayout* column = makeSettingsPaneLayout(*this);

    const auto camera = addSettingsSection(*column, "Virtual camera");
    camera_ = new QCheckBox("Virtual camera output");
    connect(camera_, &QCheckBox::toggled, this,
            [this](bool on) { settings_.setVirtualCameraEnabled(on); });
    camera.form->addRow(camera_);
    camera.form->addRow(new HelpText(
        "Turn off to stop sending video to Zoom/Teams/Meet (they'll see black) without "
        "uninstalling the camera. Sticky across launches."));
    // Adding the panel to the form makes it a child of the section's panel, so it is destroyed
    // with the pane.
    camera.form->addRow(cameraPanel_);

    const auto ndi = addSettingsSection(*column, "Network (NDI)");
    ndiToggle_ = new QCheckBox("Send Program as NDI");
    // Each click is one toggle; the box then shows what the model did, not the click.
    connect(ndiToggle_, &QCheckBox::clicked, this, [this] {
        // The call flips the output instead of setting a state, so it hangs on clicked, which
        // setChecked() does not emit. If sending does not start, ndiSending() stays false and
        // refresh() unchecks the box again.
        ndi_.toggleNDIOutput();
        refresh();
    });
    ndi.form->addRow(ndiToggle_);
    ndi.form->addRow(new HelpText(
        "Publishes your Program (video + audio) as “Quillmarrow Program” on the local network — "
        "receive it in another Quillmarrow, OBS, or NDI Studio Monitor."));

    connect(&settings_, &StudioSettings::settingsChanged, this, &OutputsSettingsPane::refresh);
    connect(&ndi_, &NDIController::ndiSendingChanged, this, &OutputsSettingsPane::refresh);
    refresh();
}

void OutputsSettingsPane::refresh() {
    for (auto [box, on] : {std::pair{camera_, settings_.virtualCameraEnabled()},
                           std::pair{ndiToggle_, ndi_.ndiSending()}}) {
        // Without this, setting the camera box would fire toggled and write the setting back.
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
}

}  // namespace qm
