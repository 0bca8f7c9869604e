#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "ui/editing/AddSourceMenu.h"
#include "ui/editing/SceneListConfig.h"

class QToolButton;

namespace qm {

class AutoSaveStatusLine;
class ClipStillCache;
class CompositorEngine;
class LayoutController;
class LayoutStore;
class PreviewLayerList;
class ScenesHeader;
class SplitDivider;
class StudioSettings;
class SwitcherEngine;
class TransitionStore;
class ViewSettings;

// The scene sidebar: the edited canvas's Preview layers with the add menu over the saved scenes,
// split by a draggable divider. It acts on the switcher it was built with (the main window
// builds it anew when the edited canvas changes). Main thread only.
class SidebarPanel : public QWidget {
    Q_OBJECT
  public:
    // What the sidebar's panes show and act on besides its switcher.
    struct Studio {
        LayoutController& layouts;
        StudioSettings& settings;
        LayoutStore& layoutStore;
        const TransitionStore& transitions;
        // Draws the scene thumbnails.
        CompositorEngine& engine;
        // The 9:16 canvas's switcher, which a detach from a 9:16 design unbinds.
        SwitcherEngine& vertical;
        // The add menu's; its library also names the layers.
        AddSourceMenu::Studio adding;
    };

    SidebarPanel(Studio studio, ViewSettings& viewSettings, SwitcherEngine& switcher,
                 ClipStillCache& clipStills, SceneListFactory makeSceneList,
                 QWidget* parent = nullptr);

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

    LayoutController& layouts_;
    LayoutStore& layoutStore_;
    const TransitionStore& transitions_;
    CompositorEngine& engine_;
    ViewSettings& viewSettings_;
    SwitcherEngine& switcher_;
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
