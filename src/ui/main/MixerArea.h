#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "ui/main/ControlRail.h"
#include "ui/main/MainWindowContext.h"

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace qm {

class CanvasTabBar;
class InspectorColumn;
class MonitorsRow;
class PermissionWarningBox;
class WorkspaceTabBar;

// The working side of the main window: the canvas tab bar, the monitors, the selected clip's trim
// bar, the handle that sets their height, and below them the workspace column beside the control
// rail, or above it in a column too narrow for both side by side.
class MixerArea : public QWidget {
    Q_OBJECT
  public:
    explicit MixerArea(const MainWindowContext& context, QWidget* parent = nullptr);

    MonitorsRow& monitors() const { return *monitors_; }
    PermissionWarningBox& warnings() const { return *warnings_; }
    ControlRail* rail() const { return rail_; }
    TransitionControls* transitionControls() const {
        return rail_ ? &rail_->transitionControls() : nullptr;
    }
    WorkspaceTab tab() const { return tab_; }
    InspectorColumn& inspectorColumn() const { return *inspector_; }
    WorkspaceTabBar& workspaceTabs() const { return *tabs_; }
    bool workspaceBesideRail() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void arrangeBottomRow();
    SwitcherEngine& editingSwitcher() const;
    void rebuildRailIfNeeded();
    void showWorkspace(WorkspaceTab tab);

    MainWindowContext context_;
    MonitorsRow* monitors_;
    PermissionWarningBox* warnings_ = nullptr;
    QWidget* mainColumn_;
    QBoxLayout* bottomRow_;
    WorkspaceTabBar* tabs_ = nullptr;
    QVBoxLayout* workspace_;
    QPointer<QWidget> workspaceColumn_;
    InspectorColumn* inspector_;
    WorkspaceTab tab_ = WorkspaceTab::deck;
    QPointer<ControlRail> rail_;
    QPointer<QScrollArea> railScroll_;
    SwitcherEngine* railSwitcher_ = nullptr;
    std::optional<double> dragStart_;
};

}  // namespace qm
