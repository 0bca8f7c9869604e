/*
 * Keeps the row's widgets in step with the edited canvas, its studio mode and the view settings.
 * Change signals lead to rebuildIfChanged, which compares a fresh lineup with the one on show and
 * replaces the widgets only if they differ. Sizing is a separate step: applySize turns the
 * measured width and the stored height into one picture height for the whole row. It runs after a
 * rebuild, a view change and a change of width.
 */
#include "ui/main/MonitorsRow.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>

#include "app/LayoutController.h"
#include "app/SourceLibrary.h"
#include "app/StudioSettings.h"
#include "render/CompositorEngine.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/LayerHandles.h"
#include "ui/editing/PreviewLayerList.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/ViewSettings.h"
#include "ui/main/CanvasMonitor.h"
#include "ui/main/MonitorDrop.h"

namespace qm {

namespace {

using BufferGetter = PixelBufferRef (CompositorEngine::*)() const;

EngineCanvas canvasOf(MonitorKind kind) {
    switch (kind) {
        case MonitorKind::preview:
            return EngineCanvas::preview;
        case MonitorKind::program:
            return EngineCanvas::program;
        case MonitorKind::verticalEdit:
            return EngineCanvas::verticalPreview;
        // Both kinds show the same engine canvas; they differ only in the role they have in the
        // row.
        case MonitorKind::verticalProgram:
        case MonitorKind::vertical:
            return EngineCanvas::vertical;
    }
    return EngineCanvas::program;
}

// Goes through canvasOf, so the buffer a monitor draws and the canvas it watches cannot drift
// apart.
BufferGetter bufferOf(MonitorKind kind) {
    switch (canvasOf(kind)) {
        case EngineCanvas::preview:
            return &CompositorEngine::previewPixelBuffer;
        case EngineCanvas::verticalPreview:
            return &CompositorEngine::verticalPreviewPixelBuffer;
        case EngineCanvas::vertical:
            return &CompositorEngine::verticalPixelBuffer;
        default:
            return &CompositorEngine::programPixelBuffer;
    }
}

bool isTall(MonitorKind kind) {
    return kind != MonitorKind::preview && kind != MonitorKind::program;
}

}  // namespace

MonitorsRow::MonitorsRow(Studio studio, ViewSettings& viewSettings, const HostClock& clock,
                         QWidget* parent)
    : QWidget(parent),
      studio_(studio),
      viewSettings_(viewSettings),
      clock_(clock),
      row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(static_cast<int>(kMonitorSpacing));
    row_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The monitors refit to the measured width; their sizes must not hold the row open.
    row_->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&studio_.settings, &StudioSettings::settingsChanged, this,
            &MonitorsRow::rebuildIfChanged);
    // Both switchers are watched, not just the edited one, because the edited canvas can change
    // while the row lives.
    for (SwitcherEngine* switcher : {&studio_.main, &studio_.vertical}) {
        connect(switcher, &SwitcherEngine::stateChanged, this, &MonitorsRow::rebuildIfChanged);
    }
    // A new stored height leaves the lineup equal, so rebuildIfChanged returns early and the size
    // has to be applied here.
    connect(&viewSettings_, &ViewSettings::changed, this, [this] {
        rebuildIfChanged();
        applySize();
    });
    rebuildIfChanged();
}

SwitcherEngine& MonitorsRow::editedSwitcher() const { return studio_.layouts.editingSwitcher(); }

MonitorRowShape MonitorsRow::shape() const {
    return {studio_.settings.editCanvas() == EditCanvas::vertical, editedSwitcher().studioMode(),
            viewSettings_.flag(ViewFlag::showVerticalCanvas)};
}

// Until the first resize event the measured width is 0, which counts as unmeasured, so the stored
// height comes back unfitted.
double MonitorsRow::pictureHeight() const {
    return effectiveMonitorHeight(shape(), measuredWidth_,
                                  viewSettings_.number(ViewNumber::monitorHeight));
}

void MonitorsRow::rebuildIfChanged() {
    const MonitorRowShape now = shape();
    auto lineup = monitorLineup(now.editingVertical, now.studioMode, now.showVerticalCanvas);
    // The signals also fire for changes that do not touch the lineup; keeping the widgets then
    // preserves their state, such as an open layer list.
    if (lineup == lineup_ && !monitors_.empty()) {
        return;
    }
    for (CanvasMonitor* monitor : monitors_) {
        delete monitor;
    }
    monitors_.clear();
    // The list is a child of the row and not of its monitor, so deleting the monitors does not
    // remove it. The pointer is cleared because applySize tests it, and the new lineup may have no
    // such list.
    delete layerList_;
    layerList_ = nullptr;
    lineup_ = std::move(lineup);
    for (const MonitorSlot& slot : lineup_) {
        monitors_.push_back(makeMonitor(slot));
        row_->addWidget(monitors_.back());
        if (slot.kind == MonitorKind::vertical) {
            addVerticalLayerList(*monitors_.back());
        }
    }
    // New monitors have no height yet, and no resize event is certain to follow if the row's width
    // stays the same.
    applySize();
}

CanvasMonitor* MonitorsRow::makeMonitor(const MonitorSlot& slot) {
    CompositorEngine& engine = studio_.engine;
    const BufferGetter getter = bufferOf(slot.kind);
    auto* monitor = new CanvasMonitor(
        monitorFace(slot, shape().editingVertical), isTall(slot.kind) ? kTallAspect : kWideAspect,
        [&engine, getter] { return (engine.*getter)(); }, clock_, this);
    monitor->picture().setCanvasWatch(engine.watchCanvas(canvasOf(slot.kind)));
    // The edited canvas takes the on-canvas handles; Program never does.
    if (slot.kind == MonitorKind::preview || slot.kind == MonitorKind::verticalEdit) {
        SwitcherEngine& edited =
            slot.switcher == MonitorSwitcher::vertical ? studio_.vertical : studio_.main;
        monitor->setOverlay(
            new LayerHandles(edited, isTall(slot.kind) ? kTallAspect : kWideAspect));
    }
    if (slot.drop != DropTarget::none) {
        const bool toProgram = slot.drop == DropTarget::program;
        // The switcher is looked up when the drop happens. Slots with a drop target belong to the
        // edited canvas, so this is the slot's own switcher.
        monitor->setDropHandler([this, toProgram](const QString& text) {
            handleMonitorDrop(editedSwitcher(), studio_.layoutStore, studio_.library,
                              text.toStdString(), toProgram);
        });
    }
    return monitor;
}

void MonitorsRow::addVerticalLayerList(CanvasMonitor& monitor) {
    auto* toggle = new QToolButton;
    toggle->setIcon(symbolIcon("list.bullet"));
    toggle->setAutoRaise(true);
    toggle->setCheckable(true);
    toggle->setToolTip("Layers of the 9:16 Preview");
    monitor.addTitleAccessory(toggle);
    // Added to the layout directly after its monitor, so it opens to the right of it. It starts
    // hidden to match the unchecked toggle.
    layerList_ = new PreviewLayerList(studio_.library, studio_.vertical, this);
    layerList_->setFixedWidth(150);
    layerList_->hide();
    row_->addWidget(layerList_);
    connect(toggle, &QToolButton::toggled, layerList_, &QWidget::setVisible);
}

void MonitorsRow::applySize() {
    const double height = pictureHeight();
    for (CanvasMonitor* monitor : monitors_) {
        monitor->setPictureHeight(height);
    }
    // The sum is truncated to whole pixels: a picture height of 277.9 gives a row of 303.
    setFixedHeight(static_cast<int>(height + kMonitorTitleHeight));
    if (layerList_) {
        layerList_->setFixedHeight(static_cast<int>(height + kMonitorTitleHeight));
    }
}

QSize MonitorsRow::minimumSizeHint() const { return {0, height()}; }

void MonitorsRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // applySize changes the row's own height, which brings another resize event. Reacting to the
    // width alone ends that chain after one step.
    if (event->size().width() != measuredWidth_) {
        measuredWidth_ = event->size().width();
        applySize();
    }
}

}  // namespace qm
