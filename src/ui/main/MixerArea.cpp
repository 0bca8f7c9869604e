/*
 * Stacks the monitors and their controls above a bottom row of workspace and control rail, and
 * sets that column in a split with the layer inspector. Three paths change it later: a chosen tab
 * replaces the workspace page, a settings change replaces the rail if another switcher is being
 * edited, and a resize of the main column picks the bottom row's direction. That direction is kept
 * only in the layout, where `workspaceBesideRail` reads it back.
 */
#include "ui/main/MixerArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "ui/inspector/LayerInspector.h"
#include "ui/inspector/SourcePanels.h"
#include "ui/kit/ViewSettings.h"
#include "ui/main/CanvasTabBar.h"
#include "ui/main/ClipTrimSlot.h"
#include "ui/main/ControlRail.h"
#include "ui/main/InspectorColumn.h"
#include "ui/main/MonitorSizing.h"
#include "ui/main/MonitorsRow.h"
#include "ui/main/PermissionWarningBox.h"
#include "ui/main/ResizeHandle.h"
#include "ui/main/StudioControlRail.h"
#include "ui/main/WorkspacePage.h"
#include "ui/main/WorkspaceTabBar.h"

namespace qm {

MixerArea::MixerArea(const MainWindowContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      monitors_(new MonitorsRow(
          {context.model.layouts(), context.model.settings(), context.model.engine(),
           context.model.switcher(), context.model.verticalSwitcher(), context.model.layoutStore(),
           context.model.library()},
          context.viewSettings, context.clock)),
      mainColumn_(new QWidget),
      bottomRow_(new QHBoxLayout) {
    auto* column = new QVBoxLayout(mainColumn_);
    column->setContentsMargins(12, 12, 18, 12);
    column->setSpacing(12);
    AppModel& model = context_.model;
    // The box hands over its own receiver and callback, so changes of both the library and the
    // devices reach it, and the connections end with the receiver.
    warnings_ = new PermissionWarningBox(
        model.settings(), [&model](QObject* receiver, const std::function<void()>& changed) {
            connect(&model.library(), &SourceLibrary::sourcesChanged, receiver, changed);
            connect(&model.devices(), &DeviceCatalog::devicesChanged, receiver, changed);
        });
    column->addWidget(warnings_);
    column->addWidget(new CanvasTabBar(model.settings()));
    column->addWidget(monitors_);
    column->addWidget(new ClipTrimSlot(model.library(),
                                       {model.switcher(), model.verticalSwitcher()},
                                       model.settings(), context_.mainQueue, context_.clock));

    auto* handle = new ResizeHandle;
    column->addWidget(handle);
    connect(handle, &ResizeHandle::dragged, this, [this](double dy) {
        ViewSettings& settings = context_.viewSettings;
        // The height is worked out from the one at the start of the drag, so `dy` has to be the
        // offset of the whole drag; adding it to the current height would count earlier movement
        // again. Ending the drag clears the start for the next one.
        if (!dragStart_) {
            dragStart_ = settings.number(ViewNumber::monitorHeight);
        }
        settings.setNumber(ViewNumber::monitorHeight, dragMonitorHeight(*dragStart_, dy));
    });
    connect(handle, &ResizeHandle::dragEnded, this, [this] { dragStart_.reset(); });

    bottomRow_->setSpacing(14);
    tabs_ = new WorkspaceTabBar(tab_);
    connect(tabs_, &WorkspaceTabBar::tabChosen, this, &MixerArea::showWorkspace);
    workspace_ = new QVBoxLayout;
    workspace_->setSpacing(8);
    workspace_->addWidget(tabs_, 0, Qt::AlignLeft);
    bottomRow_->addLayout(workspace_, 1);
    showWorkspace(tab_);
    column->addLayout(bottomRow_, 1);

    // The inspector column is the split's second pane; it hides itself with nothing to show.
    inspector_ = new InspectorColumn(
        context_.model.switcher(), context_.model.verticalSwitcher(), context_.viewSettings,
        [this](SwitcherEngine& switcher) -> QWidget* {
            // Capturing `model` by reference reaches the `AppModel` itself, not this local name,
            // so the lookup by id still works after this function has returned.
            AppModel& model = context_.model;
            return new LayerInspector(
                switcher, model.videoEffectPresets(), lookRenderingOf(model.engine()),
                context_.mainQueue,
                sourcePanels(
                    [&model](const std::string& id) { return model.library().sourceWithID(id); },
                    model.sourcesStore()));
        });
    auto* split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    split->addWidget(mainColumn_);
    split->addWidget(inspector_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    auto* whole = new QHBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(split);
    connect(&context_.model.settings(), &StudioSettings::settingsChanged, this,
            &MixerArea::rebuildRailIfNeeded);
    // Makes the first rail. This has to follow the tab bar, whose width `arrangeBottomRow`
    // measures.
    rebuildRailIfNeeded();
    mainColumn_->installEventFilter(this);
}

bool MixerArea::workspaceBesideRail() const {
    return bottomRow_->direction() == QBoxLayout::LeftToRight;
}

bool MixerArea::eventFilter(QObject* watched, QEvent* event) {
    // The main column is watched rather than this widget, since dragging the split or showing the
    // inspector changes its width while this widget keeps its own size. The event is passed on, so
    // the column still handles it.
    if (watched == mainColumn_ && event->type() == QEvent::Resize) arrangeBottomRow();
    return QWidget::eventFilter(watched, event);
}

// Side by side only while the tab titles fit beside the whole rail; stacked, each takes half the
// height and the rail scrolls.
void MixerArea::arrangeBottomRow() {
    // Only the width inside the margins counts: a column 800 wide loses 12 and 18 and offers 770,
    // which must hold the tab bar, the 14 of spacing and the rail.
    const QMargins margins = mainColumn_->layout()->contentsMargins();
    const int width = mainColumn_->width() - margins.left() - margins.right();
    const bool beside =
        width >= tabs_->sizeHint().width() + bottomRow_->spacing() + ControlRail::kWidth;
    bottomRow_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (railScroll_) bottomRow_->setStretchFactor(railScroll_, beside ? 0 : 1);
}

void MixerArea::showWorkspace(WorkspaceTab tab) {
    tab_ = tab;
    // The old page is deleted rather than hidden, so what it keeps only in its widgets is lost.
    delete workspaceColumn_;
    workspaceColumn_ = makeWorkspacePage(tab, context_);
    workspace_->addWidget(workspaceColumn_, 1);
}

SwitcherEngine& MixerArea::editingSwitcher() const {
    return context_.model.layouts().editingSwitcher();
}

void MixerArea::rebuildRailIfNeeded() {
    SwitcherEngine& switcher = editingSwitcher();
    if (railSwitcher_ == &switcher) {
        return;
    }
    // The scroll area owns the rail through `setWidget`, so this one delete removes both, and the
    // `QPointer`s turn null until the new ones are set.
    delete railScroll_;
    railSwitcher_ = &switcher;
    rail_ = makeControlRail(context_, switcher);
    // A window too short for the whole rail scrolls it rather than growing past the screen.
    railScroll_ = new QScrollArea;
    railScroll_->setFrameShape(QFrame::NoFrame);
    railScroll_->setWidgetResizable(true);
    railScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    railScroll_->setFixedWidth(ControlRail::kWidth);
    railScroll_->setWidget(rail_);
    bottomRow_->addWidget(railScroll_);
    // The new scroll area has no stretch factor of its own yet and no resize need follow, so the
    // row is arranged here.
    arrangeBottomRow();
}

}  // namespace qm
