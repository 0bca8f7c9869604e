#include "shell/settings/OutputsSettingsPane.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "shell/settings/SettingsSection.h"
#include "ui/kit/HelpText.h"
#include "ui/main/VirtualCameraPanel.h"

namespace qm {

OutputsSettingsPane::OutputsSettingsPane(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    QVBoxLayout* column = makeSettingsPaneLayout(*this);

    const auto camera = addSettingsSection(*column, "Virtual camera");
    camera_ = new QCheckBox("Virtual camera output");
    connect(camera_, &QCheckBox::toggled, this,
            [this](bool on) { model_.settings().setVirtualCameraEnabled(on); });
    camera.form->addRow(camera_);
    camera.form->addRow(new HelpText(
        "Turn off to stop sending video to Zoom/Teams/Meet (they'll see black) without "
        "uninstalling the camera. Sticky across launches."));
    cameraPanel_ = new VirtualCameraPanel(
        model_.devices(), model_.extensionManager(),
        {[this]() -> const std::vector<std::string>& { return model_.log(); },
         [this](const std::string& line) { model_.appendLog(line); },
         [this](QObject* receiver, std::function<void()> changed) {
             connect(&model_, &AppModel::logChanged, receiver, std::move(changed));
         }});
    camera.form->addRow(cameraPanel_);

    const auto ndi = addSettingsSection(*column, "Network (NDI)");
    ndi_ = new QCheckBox("Send Program as NDI");
    // Each click is one toggle; the box then shows what the model did, not the click.
    connect(ndi_, &QCheckBox::clicked, this, [this] {
        model_.ndi().toggleNDIOutput();
        refresh();
    });
    ndi.form->addRow(ndi_);
    ndi.form->addRow(new HelpText(
        "Publishes your Program (video + audio) as “Quillmarrow Program” on the local network — "
        "receive it in another Quillmarrow, OBS, or NDI Studio Monitor."));

    connect(&model_.settings(), &StudioSettings::settingsChanged, this,
            &OutputsSettingsPane::refresh);
    connect(&model_.ndi(), &NDIController::ndiSendingChanged, this, &OutputsSettingsPane::refresh);
    refresh();
}

void OutputsSettingsPane::refresh() {
    for (auto [box, on] : {std::pair{camera_, model_.settings().virtualCameraEnabled()},
                           std::pair{ndi_, model_.ndi().ndiSending()}}) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
}

}  // namespace qm
