#pragma once

#include "shell/settings/SettingsContext.h"
#include "shell/settings/SettingsView.h"

namespace qm {

class AppModel;

// The settings window's panes over the studio's collaborators.
SettingsPanes studioSettingsPanes(AppModel& model, const SettingsContext& context);

}  // namespace qm
