#pragma once

#include <QString>
#include <functional>

#include "ui/editing/SceneListConfig.h"
#include "ui/main/WorkspaceTab.h"

class QWidget;

namespace qm {

class AppModel;
class ClipStillCache;
class FireGraphicStore;
class OverlayStore;
struct FireGraphic;
class HostClock;
class MainQueue;
class SwitcherEngine;
class ViewSettings;

// What the main window's views are given: the model, the shared view settings, the clock the
// monitors redraw by, the main queue the views' polls run on, the clip stills the pickers show,
// the shell's window opener and the slots of views built elsewhere.
struct MainWindowContext {
    using ViewFactory = std::function<QWidget*(AppModel&)>;
    // The cue editor on the model's cue and overlay stores, for one cue; `close` closes its sheet.
    using CueEditorFactory =
        std::function<QWidget*(FireGraphicStore& store, OverlayStore& overlayStore,
                               const FireGraphic& existing, std::function<void()> close)>;

    AppModel& model;
    ViewSettings& viewSettings;
    const HostClock& clock;
    MainQueue& mainQueue;
    ClipStillCache& clipStills;
    std::function<void(const QString& windowID)> openWindow;
    SceneListFactory makeSceneList;
    // A workspace tab's column, made with this context.
    std::function<QWidget*(WorkspaceTab tab, const MainWindowContext& context)> makeWorkspaceColumn;
    ViewFactory makeOnboardingView;
    CueEditorFactory makeCueEditor;
};

}  // namespace qm
