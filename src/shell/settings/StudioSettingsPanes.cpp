/*
 * Builds the panes of the settings window from the application model, giving each one just the
 * parts of the model and context it works on.
 */
#include "shell/settings/StudioSettingsPanes.h"

#include "app/AppModel.h"
#include "shell/settings/AccountsSettingsPane.h"
#include "shell/settings/AudioSettingsPane.h"
#include "shell/settings/GeneralSettingsPane.h"
#include "shell/settings/OutputsSettingsPane.h"
#include "shell/settings/RemoteSettingsPane.h"
#include "ui/kit/SlotPlaceholder.h"
#include "ui/main/VirtualCameraPanel.h"

namespace qm {

SettingsPanes studioSettingsPanes(AppModel& model, const SettingsContext& context) {
    // The braces fill SettingsPanes by position, so the order here must follow its fields. The
    // ink-fade callback holds the model by reference, which means the model must outlive the
    // general pane. No parent is passed; SettingsView's layouts take the panes over.
    return {
        new GeneralSettingsPane(
            model.settings(),
            {model.recording(), model.presenting().presenter(),
             [&model](int minutes) { model.presenting().setPresenterInkFadeMinutes(minutes); }},
            context),
        new OutputsSettingsPane(
            model.ndi(), model.settings(),
            new VirtualCameraPanel(model.devices(), model.extensionManager(), model.messageLog())),
        new AudioSettingsPane(model.audioRouting()),
        new AccountsSettingsPane(model.twitch(), context.openBrowser),
        new RemoteSettingsPane(model.remoteControl()),
        context.aiSetupPanel ? context.aiSetupPanel() : makeSlotPlaceholder("AISetupPanel"),
    };
}

}  // namespace qm
