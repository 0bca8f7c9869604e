/*
 * Keeps a scrollable form in step with the layer selected in the switcher. Signals from the
 * switcher and the look store meet in one coalesced refresh, which rebuilds the rows for another
 * selection and then passes the current layer to the form's refreshers. Edits travel the other
 * way, from the controls through the form's binding to the switcher. The form object and the
 * widgets built from it are replaced together, so the pointers to both must be reset in the same
 * step.
 */
#include "ui/inspector/LayerInspector.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "render/VideoEffectPresetStore.h"
#include "switcher/SwitcherEngine.h"
#include "ui/inspector/EffectsSection.h"
#include "ui/inspector/LayerEditor.h"
#include "ui/inspector/LayerForm.h"
#include "ui/inspector/MaskingSection.h"
#include "ui/inspector/MotionSection.h"
#include "ui/inspector/SectionPanel.h"
#include "ui/inspector/VideoEffectBrowser.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

QWidget* makeLockedNote() {
    auto* note = new QWidget;
    auto* line = new QHBoxLayout(note);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(6);
    const QColor secondary = foregroundColor(Foreground::secondary);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap("lock.fill", 14, secondary, note->devicePixelRatioF()));
    auto* text =
        new QLabel(QStringLiteral("Layer is locked — unlock it in the Layers list to edit."));
    text->setWordWrap(true);
    text->setFont(textFont(TextStyle::callout));
    setForeground(*text, Foreground::secondary);
    // Top alignment keeps the lock beside the first line when the text wraps.
    line->addWidget(icon, 0, Qt::AlignTop);
    line->addWidget(text, 1);
    return note;
}

}  // namespace

LayerInspector::LayerInspector(SwitcherEngine& switcher, VideoEffectPresetStore& looks,
                               LookRendering rendering, MainQueue& mainQueue,
                               LayerInspectorPanels panels, QWidget* parent)
    : QScrollArea(parent),
      switcher_(switcher),
      looks_(looks),
      rendering_(std::move(rendering)),
      mainQueue_(mainQueue),
      panels_(std::move(panels)),
      rows_(new QVBoxLayout) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(10, 4, 10, 10);
    column->setSpacing(10);
    rows_->setSpacing(10);
    rows_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(rows_);
    column->addStretch(1);
    setWidget(body);
    // Layout requests for the rows arrive at the body, not at the scroll area, so the filter is
    // what lets the inspector notice a changed row width.
    body->installEventFilter(this);

    auto* refresh = new CoalescedRefresh(this, [this] { refreshForm(); });
    refresh->watch(&switcher_, &SwitcherEngine::previewSceneChanged);
    refresh->watch(&switcher_, &SwitcherEngine::stateChanged);
    refresh->watch(&switcher_, &SwitcherEngine::lockAspectRatioChanged);
    refresh->watch(&looks_, &VideoEffectPresetStore::presetsChanged);
    refreshForm();
}

LayerInspector::~LayerInspector() {
    // The sheet is handed the top-level window instead of this inspector, so it is deleted here;
    // the QPointer is already null if the sheet has closed and deleted itself.
    if (looksSheet_) delete looksSheet_;
}

// An opened group or a new form may widen the rows; the column hears of it through this hint.
bool LayerInspector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

// The body's width, the scroll bar's and both frame edges add up: 300 + 14 + 2 * 0 gives 314. The
// bar counts even while it is hidden, so its appearance can't cut a row.
QSize LayerInspector::minimumSizeHint() const {
    const int rows = widget()->minimumSizeHint().width();
    return {rows + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
            QScrollArea::minimumSizeHint().height()};
}

void LayerInspector::refreshForm() {
    const std::optional<LayerState> layer = switcher_.selectedLayer();
    // Besides a first call and a new id, the rows are rebuilt when the same id gains or loses its
    // layer, which comparing ids alone would miss.
    if (!built_ || builtFor_ != switcher_.selectedLayerID() ||
        layer.has_value() != (block_ != nullptr)) {
        rebuild(layer);
    }
    if (!layer || !form_) return;
    lockedNote_->setVisible(layer->locked);
    // Disabling the block disables its whole content; the overlay's settings sit beside it in
    // rows_ and stay usable.
    block_->setEnabled(!layer->locked);
    form_->refresh(*layer);
}

void LayerInspector::rebuild(const std::optional<LayerState>& layer) {
    built_ = true;
    builtFor_ = switcher_.selectedLayerID();
    // A control of the old form may have started this rebuild.
    deleteLayoutItemsLater(*rows_);
    lockedNote_ = nullptr;
    block_ = nullptr;
    effects_ = nullptr;
    if (form_) {
        // The old form's widgets go at the next turn; their refreshers go now.
        form_.reset();
    }
    if (!layer) return;
    // The form has to exist before the sections, which are built from a reference to it;
    // refreshForm then fills the controls.
    form_ = std::make_unique<LayerForm>(LayerBinding(switcher_, layer->id));
    lockedNote_ = makeLockedNote();
    rows_->addWidget(lockedNote_);

    block_ = new QWidget;
    auto* block = new QVBoxLayout(block_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(10);
    if (panels_.sourcePanel) {
        if (QWidget* panel = panels_.sourcePanel(*layer)) block->addWidget(panel);
    }
    block->addWidget(
        sectionPanel(QStringLiteral("Selected layer"), makeLayerEditor(*form_, switcher_)));
    block->addWidget(sectionPanel(QStringLiteral("Animation"), makeMotionSection(*form_)));
    effects_ = new EffectsSection(*form_);
    connect(effects_, &EffectsSection::looksRequested, this, &LayerInspector::openLooks);
    block->addWidget(sectionPanel(QStringLiteral("Effects"), effects_));
    block->addWidget(
        sectionPanel(QStringLiteral("Masking (cut regions)"), makeMaskingSection(*form_)));
    rows_->addWidget(block_);
    if (panels_.overlaySettings) {
        if (QWidget* overlay = panels_.overlaySettings(*layer)) rows_->addWidget(overlay);
    }
}

VideoEffectBrowser* LayerInspector::looksSheet() const { return looksSheet_; }

void LayerInspector::openLooks() {
    const auto& selected = switcher_.selectedLayerID();
    // One sheet at a time: a request while one is open does nothing, as does a request with no
    // selection.
    if (!selected || looksSheet_) return;
    looksSheet_ =
        new VideoEffectBrowser(switcher_, looks_, rendering_, mainQueue_, *selected, window());
    // Deletion on close clears the QPointer, which lets the sheet be opened again.
    looksSheet_->setAttribute(Qt::WA_DeleteOnClose);
    looksSheet_->open();
}

}  // namespace qm
