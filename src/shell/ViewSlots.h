#pragma once

#include <QString>
#include <functional>

#include "shell/settings/SettingsContext.h"
#include "ui/editing/SceneListConfig.h"
#include "ui/main/MainWindowContext.h"
#include "ui/main/WorkspaceTab.h"
#include "ui/studio/StudioContext.h"

class QWidget;

namespace qm {

class AppModel;
class ChatDockStore;
class ChatWebProfile;
class SwitcherEngine;

// The factories of the views each window embeds, installed by the shell. A view that does not
// exist yet is made as a placeholder named after its type (see `placeholderSlots`); a view that
// would only open by itself, as the first-run guide does, is left empty instead.
struct ViewSlots {
    // The studio window's view; the views it embeds come in the context.
    std::function<QWidget*(StudioContext)> mediaStudioView;
    std::function<QWidget*(ChatDockStore&, ChatWebProfile&)> chatDockView;
    std::function<QWidget*(AppModel&, SettingsContext)> settingsView;
    SceneListFactory layoutsGridView;
    std::function<QWidget*(WorkspaceTab tab, const MainWindowContext& context)> workspaceColumn;
    std::function<QWidget*(AppModel&)> onboardingView;
    // The cue editor for one cue of the model's stores; `close` closes its sheet.
    std::function<QWidget*(AppModel&, const FireGraphic&, std::function<void()> close)>
        fireGraphicEditor;
    // The AI tab's panel of the settings window; a placeholder there while empty.
    std::function<QWidget*(AppModel&)> aiSetupPanel;
};

ViewSlots placeholderSlots();

}  // namespace qm
