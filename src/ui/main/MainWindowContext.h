#pragma once

#include <QString>
#include <functional>

#include "ui/editing/SceneListConfig.h"
#include "ui/main/WorkspaceTab.h"

class QWidget;

namespace qm {

class AppModel;
class HostClock;
class SwitcherEngine;
class ViewSettings;

// What the main window's views are given: the model, the shared view settings, the clock the
// monitors redraw by, the shell's window opener and the slots of views built elsewhere.
struct MainWindowContext {
    AppModel& model;
    ViewSettings& viewSettings;
    const HostClock& clock;
    std::function<void(const QString& windowID)> openWindow;
    SceneListFactory makeSceneList;
    std::function<QWidget*(WorkspaceTab tab)> makeWorkspaceColumn;
    std::function<QWidget*(AppModel&)> makeOnboardingView;
};

}  // namespace qm
