/*
 * Stacks the layers pane, divider, scenes header, scene list and status line in one column and
 * keeps the split and the list current. Changes in the view settings, layout store, switcher and
 * transition store all lead to rebuildSceneListIfChanged, which makes a fresh config and passes it
 * on only when something shown differs. The list's gestures act on the collaborators directly, not
 * on the list. The split is kept as a fraction in the view settings: a drag writes it there, and
 * the settings' change signal or a resize turns it into a pixel height.
 */
#include "ui/editing/SidebarPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/LayoutController.h"
#include "app/LayoutStore.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"
#include "ui/editing/AddSourceMenu.h"
#include "ui/editing/AutoSaveStatusLine.h"
#include "ui/editing/PreviewLayerList.h"
#include "ui/editing/ScenesHeader.h"
#include "ui/editing/SidebarActions.h"
#include "ui/editing/SplitDivider.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/ViewSettings.h"

namespace qm {

namespace {

// What the scene list shows; a change of any of it makes the list anew.
bool sameShown(const SceneListConfig& a, const SceneListConfig& b) {
    // The callbacks are left out because std::function cannot be compared, and they need no check:
    // each config the panel makes binds them to the same collaborators. A further value the list
    // is to show must be added here, or a change of it alone will not reach the list.
    return a.layouts == b.layouts && a.mode == b.mode && a.loadedID == b.loadedID &&
           a.customTransitions == b.customTransitions;
}

}  // namespace

// Members initialise in the header's order, which puts layers_ before addMenu_. That order
// matters: layers_ reads studio.adding.library, and addMenu_ then moves studio.adding away.
SidebarPanel::SidebarPanel(Studio studio, ViewSettings& viewSettings, SwitcherEngine& switcher,
                           ClipStillCache& clipStills, SceneListFactory makeSceneList,
                           QWidget* parent)
    : QWidget(parent),
      layouts_(studio.layouts),
      layoutStore_(studio.layoutStore),
      transitions_(studio.transitions),
      engine_(studio.engine),
      viewSettings_(viewSettings),
      switcher_(switcher),
      makeSceneList_(std::move(makeSceneList)),
      layersPane_(new QWidget),
      layers_(new PreviewLayerList(studio.adding.library, switcher)),
      addButton_(new QToolButton),
      addMenu_(new AddSourceMenu(std::move(studio.adding), switcher, clipStills, this)),
      divider_(new SplitDivider),
      header_(new ScenesHeader(studio.layouts, studio.settings, switcher, studio.layoutStore,
                               viewSettings)),
      status_(new AutoSaveStatusLine(studio.layouts, studio.settings, switcher, studio.vertical,
                                     studio.layoutStore)),
      sceneListHolder_(new QWidget) {
    addButton_->setIcon(symbolIcon("plus"));
    addButton_->setToolTip("Add a source as a layer");
    addButton_->setAutoRaise(true);
    addButton_->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership, so the menu has the panel as its parent.
    addButton_->setMenu(addMenu_);
    auto* layersHeader = new QHBoxLayout;
    layersHeader->setContentsMargins(8, 4, 4, 0);
    auto* layersTitle = new QLabel("Layers");
    layersTitle->setFont(textFont(TextStyle::headline));
    layersHeader->addWidget(layersTitle);
    layersHeader->addStretch();
    layersHeader->addWidget(addButton_);
    auto* layersColumn = new QVBoxLayout(layersPane_);
    layersColumn->setContentsMargins(0, 0, 0, 0);
    layersColumn->setSpacing(2);
    layersColumn->addLayout(layersHeader);
    layersColumn->addWidget(layers_, 1);

    auto* holder = new QVBoxLayout(sceneListHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(layersPane_);
    column->addWidget(divider_);
    column->addWidget(header_);
    // The stretch gives the scene list the height that the fixed-height layers pane and the other
    // rows leave over.
    column->addWidget(sceneListHolder_, 1);
    column->addWidget(status_);

    connect(divider_, &SplitDivider::dragged, this, &SidebarPanel::dragDivider);
    connect(divider_, &SplitDivider::dragEnded, this, [this] { dragStartFraction_.reset(); });
    connect(&viewSettings_, &ViewSettings::changed, this, [this] {
        layoutPanes();
        rebuildSceneListIfChanged();
    });
    connect(&layoutStore_, &LayoutStore::layoutsChanged, this,
            &SidebarPanel::rebuildSceneListIfChanged);
    connect(&switcher_, &SwitcherEngine::stateChanged, this,
            &SidebarPanel::rebuildSceneListIfChanged);
    connect(&transitions_, &TransitionStore::transitionsChanged, this,
            &SidebarPanel::rebuildSceneListIfChanged);
    // Nothing is shown yet, so this call makes the list; it needs the layout already set on
    // sceneListHolder_.
    rebuildSceneListIfChanged();
}

SceneListConfig SidebarPanel::sceneListConfig() const {
    // Through these locals the callbacks capture the collaborators instead of the panel, so a
    // config stays usable without the panel but not without the collaborators.
    LayoutController& layouts = layouts_;
    LayoutStore& store = layoutStore_;
    SwitcherEngine& switcher = switcher_;
    SceneListConfig config;
    config.layouts = store.layouts();
    config.engine = &engine_;
    config.mode = viewSettings_.flag(ViewFlag::scenesListView) ? LayoutsViewMode::list
                                                               : LayoutsViewMode::grid;
    config.onLoad = [&layouts](const MixerScene& scene) { layouts.applyLayout(scene); };
    config.onDelete = [&store](const Uuid& id) { deleteLayout(store, id); };
    config.onRename = [&store](const Uuid& id, const std::string& name) { store.rename(id, name); };
    config.onMove = [&store](const std::vector<int>& offsets, int destination) {
        moveLayouts(store, offsets, destination);
    };
    config.onDuplicate = [&store](const Uuid& id) { store.duplicate(id); };
    config.customTransitions = transitions_.transitions();
    config.onSetTransition = [&store, &switcher](const Uuid& id,
                                                 const std::optional<SceneTransition>& t) {
        setLayoutTransition(store, switcher, id, t);
    };
    config.loadedID = switcher.loadedLayoutID();
    config.onCreateVertical = [&layouts](const Uuid& id) { layouts.addVerticalDesign(id); };
    config.onRemoveVertical = [&layouts](const Uuid& id) { layouts.removeVerticalDesign(id); };
    return config;
}

void SidebarPanel::rebuildSceneListIfChanged() {
    SceneListConfig config = sceneListConfig();
    if (shownSceneList_ && sameShown(*shownSceneList_, config)) {
        return;
    }
    if (sceneList_) {
        // An existing view takes the new config in place; the factory runs only when there is
        // none. The QPointer turns null by itself if the view is destroyed.
        sceneList_->setConfig(config);
    } else {
        sceneList_ = makeSceneList_(config);
        sceneListHolder_->layout()->addWidget(sceneList_);
    }
    shownSceneList_ = std::move(config);
}

// Each translation is applied to the fraction the drag began with. If that was 0.5, the first
// report keeps 0.5 in dragStartFraction_ and later reports reuse it although the setting has moved
// on, so earlier movement is not counted twice. The end of the drag clears it, and the pane itself
// is resized by the ViewSettings::changed handler.
void SidebarPanel::dragDivider(double translation) {
    const double start =
        dragStartFraction_.value_or(viewSettings_.number(ViewNumber::sidebarLayersFraction));
    dragStartFraction_ = start;
    viewSettings_.setNumber(ViewNumber::sidebarLayersFraction,
                            dragLayersFraction(start, height(), translation));
}

// The fraction is relative to the panel's height, so the pixel height must be worked out again
// when either of them changes.
void SidebarPanel::layoutPanes() {
    layersPane_->setFixedHeight(static_cast<int>(
        layersPaneHeight(height(), viewSettings_.number(ViewNumber::sidebarLayersFraction))));
}

void SidebarPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanes();
}

}  // namespace qm
