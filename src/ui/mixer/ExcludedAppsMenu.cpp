/*
 * Rebuilds a menu of applications from the model when it is about to open and when the model
 * reports changed exclusions or devices. Triggering an item just asks the model to toggle that
 * application, so the check mark changes with the next rebuild.
 */
#include "ui/mixer/ExcludedAppsMenu.h"

#include <algorithm>

#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/mixer/MixerModelActions.h"

namespace qm {

ExcludedAppsMenu::ExcludedAppsMenu(MixerModelActions& model, QWidget* parent)
    : QMenu(tr("Excluded apps"), parent), model_(model) {
    connect(this, &QMenu::aboutToShow, this, [this] {
        model_.refreshScreenTargets();
        rebuild();
    });
    connect(&model, &MixerModelActions::systemAudioExcludedAppsChanged, this,
            &ExcludedAppsMenu::rebuild);
    connect(&model, &MixerModelActions::devicesChanged, this, &ExcludedAppsMenu::rebuild);
}

void ExcludedAppsMenu::rebuild() {
    // Clearing deletes the actions this menu owns together with their connections, so repeated
    // rebuilds do not pile up handlers.
    clear();
    addAction(tr("Checked apps are NOT captured in System Audio"))->setEnabled(false);
    addSeparator();
    const auto applications = model_.screenTargets().applications;
    if (applications.empty()) addAction(tr("No apps listed (needs a display)."))->setEnabled(false);
    const auto excluded = model_.systemAudioExcludedApps();
    for (const auto& application : applications) {
        const bool checked = std::find(excluded.begin(), excluded.end(),
                                       application.bundleIdentifier) != excluded.end();
        QAction* item = addAction(menuText(QString::fromStdString(application.applicationName)));
        if (checked) item->setIcon(symbolIcon("checkmark"));
        item->setData(checked);
        // The identifier is copied into the handler because the application list is local to this
        // method.
        connect(item, &QAction::triggered, this, [this, id = application.bundleIdentifier] {
            model_.toggleSystemAudioExcludedApp(id);
        });
    }
}

}  // namespace qm
