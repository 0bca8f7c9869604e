#include "ui/panels/PresenterBarController.h"

#include <QVBoxLayout>

#include "ui/kit/WindowFrameAutosave.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/PeriodicRefresher.h"
#include "ui/panels/PresenterBarActions.h"
#include "ui/panels/PresenterBarView.h"

namespace qm {

PresenterBarController::PresenterBarController(Settings& settings, MainQueue& mainQueue,
                                               const HostClock& clock)
    : settings_(settings), mainQueue_(mainQueue), clock_(clock) {}

PresenterBarController::~PresenterBarController() {
    // The autosave watches the panel: it goes first.
    frame_.reset();
    panel_.reset();
}

void PresenterBarController::setActions(std::unique_ptr<PresenterBarActions> actions) {
    actions_ = std::move(actions);
}

void PresenterBarController::build() {
    panel_ = std::make_unique<FloatingPanel>("Presenter");
    panel_->setMinimumSize(kMinimumWidth, kMinimumHeight);
    panel_->onClose = [this] { windowWillClose(); };
    auto* layout = new QVBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new PresenterBarView(*actions_);
    layout->addWidget(view_);
    refresher_ = new PeriodicRefresher(mainQueue_, clock_, kRefreshInterval, panel_.get());
    connect(refresher_, &PeriodicRefresher::fired, view_, &PresenterBarView::refresh);
    connect(view_, &PresenterBarView::layoutChanged, panel_.get(), [this] { fit(); });
    panel_->move(200, 160);
    fit();
    frame_ =
        std::make_unique<WindowFrameAutosave>(*panel_, settings_, "QMPresenterBar", panel_->size());
}

// The bar keeps its natural size, never below the minimum.
void PresenterBarController::fit() {
    panel_->layout()->activate();
    panel_->resize(panel_->sizeHint().expandedTo({kMinimumWidth, kMinimumHeight}));
}

void PresenterBarController::show() {
    if (!actions_) return;
    if (!panel_) build();
    isVisible_ = true;
    panel_->show();
    restackAboveOverlay();
}

void PresenterBarController::hide() {
    isVisible_ = false;
    if (panel_) panel_->hide();
}

std::uint32_t PresenterBarController::windowID() const {
    return panel_ ? std::uint32_t(panel_->winId()) : 0;
}

void PresenterBarController::restackAboveOverlay() {
    if (panel_ && isVisible_) panel_->restackOnTop();
}

void PresenterBarController::windowWillClose() {
    isVisible_ = false;
    if (onClosed) onClosed();
}

}  // namespace qm
