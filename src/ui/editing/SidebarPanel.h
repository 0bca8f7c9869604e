#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "ui/editing/SceneListConfig.h"

class QToolButton;

namespace qm {

class AddSourceMenu;
class AppModel;
class AutoSaveStatusLine;
class ClipStillCache;
class LayoutStore;
class PreviewLayerList;
class ScenesHeader;
class SplitDivider;
class SwitcherEngine;
class ViewSettings;

// The scene sidebar: the edited canvas's Preview layers with the add menu over the saved scenes,
// split by a draggable divider. It acts on the switcher it was built with (the main window
// builds it anew when the edited canvas changes). Main thread only.
class SidebarPanel : public QWidget {
    Q_OBJECT
  public:
    SidebarPanel(AppModel& model, ViewSettings& viewSettings, SwitcherEngine& switcher,
                 LayoutStore& layoutStore, ClipStillCache& clipStills,
                 SceneListFactory makeSceneList, QWidget* parent = nullptr);

    SwitcherEngine& switcher() const { return switcher_; }
    PreviewLayerList& layers() const { return *layers_; }
    QWidget& layersPane() const { return *layersPane_; }
    QToolButton& addButton() const { return *addButton_; }
    AddSourceMenu& addMenu() const { return *addMenu_; }
    SplitDivider& divider() const { return *divider_; }
    ScenesHeader& scenesHeader() const { return *header_; }
    AutoSaveStatusLine& statusLine() const { return *status_; }
    SceneListView* sceneList() const { return sceneList_; }
    // The scene list's gestures as the sidebar answers them.
    SceneListConfig sceneListConfig() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void dragDivider(double translation);
    void layoutPanes();
    void rebuildSceneListIfChanged();

    AppModel& model_;
    ViewSettings& viewSettings_;
    SwitcherEngine& switcher_;
    LayoutStore& layoutStore_;
    SceneListFactory makeSceneList_;
    std::optional<double> dragStartFraction_;
    QWidget* layersPane_;
    PreviewLayerList* layers_;
    QToolButton* addButton_;
    AddSourceMenu* addMenu_;
    SplitDivider* divider_;
    ScenesHeader* header_;
    AutoSaveStatusLine* status_;
    QWidget* sceneListHolder_;
    QPointer<SceneListView> sceneList_;
    std::optional<SceneListConfig> shownSceneList_;
};

}  // namespace qm
