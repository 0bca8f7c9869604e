/*
 * Shows whether the virtual audio devices are installed and offers to install or remove them. The
 * buttons only call the routing object; the row changes when that object signals a new installed
 * state, and refresh then reads it back. The pane therefore shows what the routing object reports
 * and not what was pressed.
 */
#include "shell/settings/AudioSettingsPane.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AudioRouting.h"
#include "shell/settings/SettingsSection.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/Theme.h"

namespace qm {

AudioSettingsPane::AudioSettingsPane(AudioRouting& routing, QWidget* parent)
    : QWidget(parent), routing_(routing) {
    QVBoxLayout* column = makeSettingsPaneLayout(*this);
    const auto section = addSettingsSection(*column, "Virtual audio devices");
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    dot_ = new StatusDot(9, 0);
    rowLayout->addWidget(dot_);
    status_ = new QLabel;
    rowLayout->addWidget(status_);
    rowLayout->addStretch(1);
    // Created without a caption because refresh supplies it, along with the dot's colour and the
    // status text.
    install_ = new QPushButton;
    // The row isn't touched here, so if no change of state is signalled it stays as it was.
    connect(install_, &QPushButton::clicked, this, [this] { routing_.installAudioDrivers(); });
    rowLayout->addWidget(install_);
    uninstall_ = new QPushButton("Uninstall");
    connect(uninstall_, &QPushButton::clicked, this, [this] { routing_.uninstallAudioDrivers(); });
    rowLayout->addWidget(uninstall_);
    section.form->addRow(row);
    section.form->addRow(new HelpText(
        "Adds two devices. “Quillmarrow Mic”: set as your Program output, then pick it as the "
        "mic in Teams/Zoom/Meet (the call hears your show). “Quillmarrow Speaker”: set it as the "
        "speaker in those apps to pull the call’s audio back into the mixer as a source. Install "
        "adds them to the sound server, no password needed; they stay until the sound server "
        "restarts."));

    // Tied to the installed state alone, which is all that refresh depends on.
    connect(&routing_, &AudioRouting::audioDriverInstalledChanged, this,
            &AudioSettingsPane::refresh);
    // Fills in the row for the first time, as the signal reports only later changes.
    refresh();
}

void AudioSettingsPane::refresh() {
    const bool installed = routing_.audioDriverInstalled();
    dot_->setColor(themeColor(installed ? ThemeColor::green : ThemeColor::grey), false);
    status_->setText(installed ? "Quillmarrow Mic + Speaker installed" : "Not installed");
    // Both captions lead to the same install call; just the word differs.
    install_->setText(installed ? "Reinstall" : "Install");
    // Removing is offered only when there is something to remove, while the install button stays
    // in either state.
    uninstall_->setVisible(installed);
}

}  // namespace qm
