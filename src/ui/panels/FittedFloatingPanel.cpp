/*
 * Puts a view in a margin-free floating window, places and fits it, and only then attaches the
 * object that keeps its frame.
 */
#include "ui/panels/FittedFloatingPanel.h"

#include <QVBoxLayout>

#include "ui/kit/WindowFrameAutosave.h"
#include "ui/panels/FloatingPanel.h"

namespace qm {

FittedFloatingPanel::FittedFloatingPanel(Settings& settings, const Options& options, QWidget* view,
                                         std::function<void()> onClose)
    : minimum_(options.minimum), panel_(std::make_unique<FloatingPanel>(options.title)) {
    panel_->onClose = std::move(onClose);
    auto* layout = new QVBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    panel_->move(options.origin);
    fit();
    frame_ =
        std::make_unique<WindowFrameAutosave>(*panel_, settings, options.frameName, panel_->size());
}

FittedFloatingPanel::~FittedFloatingPanel() {
    // The autosave watches the panel: it goes first.
    frame_.reset();
    panel_.reset();
}

void FittedFloatingPanel::fit() {
    // Brings the layout up to date first, so the hint below counts changed content.
    panel_->layout()->activate();
    // Takes the larger value per side: a 200 by 90 hint with a 240 by 60 minimum gives 240 by 90.
    panel_->resize(panel_->sizeHint().expandedTo(minimum_));
}

}  // namespace qm
